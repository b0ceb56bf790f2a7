"""Creating the AI provider and turning its replies into selector candidates."""
import subprocess
import sys
import types


import pytest
from hypothesis import example, given, settings, strategies as st

from tervana_framework.core import selfmend
from tervana_framework.core.selfmend import SelfHealingManager

PROVIDER_MODULE = "tervana_framework.core.ai_provider"
INIT_FAILED = "SELF_HEALING: No se pudo inicializar proveedor de IA: "
NO_MATCH = "SELF_HEALING: IA no encontró un selector válido (NO_MATCH)"
INVALID = "SELF_HEALING: Selector inválido recibido de IA: "
CALL_FAILED = "SELF_HEALING: Error llamando a proveedor de IA: "


class Provider:
    """Answers every prompt with the reply it was given, and keeps the requests."""

    def __init__(self, reply="#ok"):
        self.reply = reply
        self.requests = []

    def generate(self, *args, **kwargs):
        self.requests.append((args, kwargs))
        if isinstance(self.reply, BaseException):
            raise self.reply
        return self.reply


class ProviderModule(types.ModuleType):
    """A stand-in for the package's provider module with a scripted factory."""

    def __init__(self, *results):
        super().__init__(PROVIDER_MODULE)
        self.results = list(results)
        self.calls = []

    def get_ai_provider(self, *args, **kwargs):
        self.calls.append((args, kwargs))
        result = self.results.pop(0) if len(self.results) > 1 else self.results[0]
        if isinstance(result, BaseException):
            raise result
        return result


@pytest.fixture
def install(monkeypatch):
    def install(module):
        monkeypatch.setitem(sys.modules, PROVIDER_MODULE, module)
        return module

    return install


@pytest.fixture
def manager():
    healer = SelfHealingManager()
    healer.enabled = True
    return healer


def test_provider_is_created_once_with_the_model(install, manager, manager_records):
    provider = Provider()
    module = install(ProviderModule(provider))
    manager.model = "modelo-x"
    assert manager._get_provider() is provider
    assert manager._get_provider() is provider
    assert module.calls == [((), {"model": "modelo-x"})]
    assert manager._provider is provider and manager.enabled is True
    assert manager_records() == []


def test_the_package_provider_module_is_loaded_at_first_need(monkeypatch, manager_records):
    monkeypatch.delitem(sys.modules, PROVIDER_MODULE, raising=False)
    monkeypatch.setenv("AI_PROVIDER", "local")
    manager = SelfHealingManager()
    assert PROVIDER_MODULE not in sys.modules
    provider = manager._get_provider()
    assert PROVIDER_MODULE in sys.modules
    assert callable(provider.generate) and manager._provider is provider
    assert manager_records() == []


def test_importing_the_manager_leaves_the_provider_module_unloaded():
    code = ("import sys, tervana_framework.core.selfmend as m; m.SelfHealingManager(); "
            f"print({PROVIDER_MODULE!r} in sys.modules)")
    run = subprocess.run([sys.executable, "-X", "dev", "-W", "error", "-c", code],
                         capture_output=True, text=True, check=True)
    assert run.stdout == "False\n"


def test_model_none_is_passed_as_such(install, manager):
    module = install(ProviderModule(Provider()))
    manager._get_provider()
    assert module.calls == [((), {"model": None})]


def test_an_existing_provider_is_kept(install, manager):
    module = install(ProviderModule(Provider()))
    manager._provider = kept = object()
    assert manager._get_provider() is kept and module.calls == []


def test_factory_returning_none_is_asked_again(install, manager, manager_records):
    provider = Provider()
    module = install(ProviderModule(None, provider))
    assert manager._call_gemini("p") is None
    assert manager._provider is None and manager.enabled is True and manager_records() == []
    assert manager._call_gemini("p") == "#ok"
    assert len(module.calls) == 2


def test_provider_that_tests_false_gives_none_without_log(install, manager, manager_records):
    class Empty(Provider):
        def __len__(self):
            return 0

    install(ProviderModule(Empty()))
    assert manager._call_gemini("p") is None and manager_records() == []


@pytest.mark.parametrize(
    ("module", "error_text"),
    [
        (None, f"import of {PROVIDER_MODULE} halted; None in sys.modules"),
        (types.ModuleType(PROVIDER_MODULE),
         f"cannot import name 'get_ai_provider' from '{PROVIDER_MODULE}' (unknown location)"),
        (ProviderModule(ValueError("falta GEMINI_API_KEY")), "falta GEMINI_API_KEY"),
        (ProviderModule(ModuleNotFoundError("No module named 'openai'")), "No module named 'openai'"),
        (ProviderModule(type("Unknown", (ValueError,), {})("AI_PROVIDER desconocido")),
         "AI_PROVIDER desconocido"),
    ],
)
def test_no_provider_switches_healing_off(install, manager, manager_records, module, error_text):
    install(module)
    assert manager._get_provider() is None
    assert manager.enabled is False and manager._provider is None
    assert manager_records() == [("WARNING", INIT_FAILED + error_text)]
    assert manager._call_gemini("p") is None
    assert manager_records() == [("WARNING", INIT_FAILED + error_text)] * 2


def test_other_factory_errors_pass_through_get_provider(install, manager, manager_records):
    install(ProviderModule(RuntimeError("cuota agotada")))
    with pytest.raises(RuntimeError, match="cuota agotada"):
        manager._get_provider()
    assert manager_records() == [] and manager.enabled is True
    assert manager._call_gemini("p") is None
    assert manager_records() == [("ERROR", CALL_FAILED + "cuota agotada")]
    assert manager.enabled is True


def test_prompt_goes_to_generate_with_low_temperature(install, manager):
    provider = install(ProviderModule(Provider())).results[0]
    prompt = "Eres un experto…"
    assert manager._call_gemini(prompt=prompt) == "#ok"
    [(args, kwargs)] = provider.requests
    assert args == (prompt,) and args[0] is prompt
    assert kwargs == {"temperature": 0.1} and type(kwargs["temperature"]) is float


@pytest.mark.parametrize(
    ("reply", "result", "records"),
    [
        ("  `#login`  ", "#login", []),
        ("```\n#login\n```", "#login", []),
        ("```css\n.btn\n```", ".btn", []),
        ("```c++\n.btn\n```", ".btn", []),
        ("```css .btn```", "css .btn", []),
        ("```css!\n.btn\n```", None, [("WARNING", INVALID + "css!")]),
        ("#login\nEste es el botón de entrada.", "#login", []),
        ("  div > a  \n\nexplicación", "div > a", []),
        ("//div[@class='error']", "//div[@class='error']", []),
        ("NO_MATCH", None, [("INFO", NO_MATCH)]),
        ("no_match", None, [("INFO", NO_MATCH)]),
        ("`No_Match`", None, [("INFO", NO_MATCH)]),
        ("NO_MATCH.", None, [("WARNING", INVALID + "NO_MATCH.")]),
        (" \t\u00a0\n ", None, [("INFO", NO_MATCH)]),
        ("``` ```", None, [("INFO", NO_MATCH)]),
        ("a", None, [("WARNING", INVALID + "a")]),
        ("a[href='/login']", None, [("WARNING", INVALID + "a[href='/login']")]),
        ("", None, []),
        (None, None, []),
        (5, None, [("ERROR", CALL_FAILED + "AI provider reply must be str, not int")]),
        (b"#a", None, [("ERROR", CALL_FAILED + "AI provider reply must be str, not bytes")]),
        (ConnectionError("sin red"), None, [("ERROR", CALL_FAILED + "sin red")]),
    ],
)
def test_reply_extraction(install, manager, manager_records, reply, result, records):
    install(ProviderModule(Provider(reply)))
    assert manager._call_gemini("p") == result
    assert manager_records() == records


def test_extraction_uses_the_instance_form_test(install, manager_records):
    class Strict(SelfHealingManager):
        def _is_valid_selector(self, selector):
            self.judged = selector
            return 0

    install(ProviderModule(Provider(" `#ok` ")))
    manager = Strict()
    assert manager._call_gemini("p") is None
    assert manager.judged == "#ok" and manager_records() == [("WARNING", INVALID + "#ok")]


@pytest.mark.parametrize("interruption", [KeyboardInterrupt(), SystemExit(3)])
@pytest.mark.parametrize("where", ["factory", "generate"])
def test_interruptions_pass_through(install, manager, manager_records, interruption, where):
    if where == "factory":
        install(ProviderModule(interruption))
    else:
        install(ProviderModule(Provider(interruption)))
    with pytest.raises(type(interruption)):
        manager._call_gemini("p")
    assert manager_records() == []


def test_failing_log_call_is_caught_as_a_provider_error(install, manager, monkeypatch):
    class Logger:
        def __init__(self):
            self.errors = []

        def info(self, message):
            raise RuntimeError("log roto")

        def error(self, message):
            self.errors.append(message)

    logger = Logger()
    monkeypatch.setattr(selfmend, "logger", logger)
    install(ProviderModule(Provider("NO_MATCH")))
    assert manager._call_gemini("p") is None
    assert logger.errors == [CALL_FAILED + "log roto"]


@pytest.mark.parametrize("bad", [None, b"p", type("Text", (str,), {})("p"), ["p"]])
def test_prompt_must_be_exact_str(install, manager, bad):
    module = install(ProviderModule(Provider()))
    with pytest.raises(TypeError, match="'prompt'"):
        manager._call_gemini(bad)
    assert module.calls == []


def test_get_provider_takes_no_arguments(manager):
    with pytest.raises(TypeError):
        manager._get_provider(None)


LANGUAGE_CHARACTERS = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_+")


def python_cleaning(reply):
    selector = reply.strip()
    if selector.startswith("```"):
        word, line_break, rest = selector[3:].partition("\n")
        if line_break and set(word) <= LANGUAGE_CHARACTERS:
            selector = rest
    selector = selector.replace("```", "").replace("`", "").strip()
    if "\n" in selector:
        selector = selector.split("\n")[0].strip()
    return selector


class Accepting(SelfHealingManager):
    def _is_valid_selector(self, selector):
        return True


reply_pieces = st.sampled_from(
    ["`", "```", "```css\n", "```\n", "\n", " ", "\t", "\r", "\u00a0", "\u2028", "\u3000", "\x1c",
     "\x85", "\u200b", "NO_MATCH", "no_match", "css", "ß", "ﬀ", "ı", "😀", "𝟘", "#a", "-", "+"]
)
replies = st.lists(st.one_of(reply_pieces, st.characters(codec=None)), min_size=1, max_size=12).map("".join)


@settings(max_examples=1000)
@given(replies)
@example("```css\n.btn\n```")
@example("```css .btn```")
@example(" \u00a0```\n\u3000x\u2028y\n")
def test_cleaning_agrees_with_python_str_methods(reply):
    manager = Accepting()
    manager._provider = Provider(reply)
    expected = python_cleaning(reply)
    if expected.upper() == "NO_MATCH" or not expected:
        expected = None
    result = manager._call_gemini("p")
    assert result == expected
    assert result is None or type(result) is str


def test_arguments_are_not_leaked(install, manager):
    provider = install(ProviderModule(Provider("```css\n.btn\n```"))).results[0]
    prompt = "un prompt"
    manager._call_gemini(prompt)  # the manager keeps the provider from here on
    provider.requests.clear()
    before = sys.getrefcount(prompt), sys.getrefcount(provider)
    for _ in range(1000):
        manager._call_gemini(prompt)
        provider.requests.clear()
    assert (sys.getrefcount(prompt), sys.getrefcount(provider)) == before
