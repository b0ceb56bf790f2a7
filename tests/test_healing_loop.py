"""attempt_heal on a live page with a scripted AI provider: what it returns,
prints, logs and leaves in the manager for each way a request can end."""
import sys
import types

import pytest

from page_fixtures_healing import (  # noqa: F401  (fixtures)
    LocatorDouble,
    PageDouble,
    ScriptedProvider,
    live_page,
    manager,
)
from tervana_framework.core.selfmend import SelfHealingManager

SHOP_URL = "https://shop.example/checkout"
SHOP_HTML = """<html><head><title>Checkout</title></head><body>
<button id="buy-now" onclick="document.title='bought'">Comprar</button>
<span id="gone" style="display:none">oculto</span>
<button class="pay" style="display:none">Pagar</button>
<button class="pay" onclick="document.title='paid'">Pagar</button>
<a class="link">uno</a><a class="link">dos</a>
</body></html>"""

FAILED = "#buy"
KEY = f"{FAILED}|{SHOP_URL}"
CONTEXT = {
    "element_name": "buy_button",
    "action_context": "click",
    "step_text": "Cuando hago click en Comprar",
    "scenario_name": "Compra rápida",
    "feature_name": "Checkout",
}

R0 = "0 elementos encontrados en la página"
R1 = "elemento encontrado pero no visible/interactuable"
EARLIER = "ya rechazado en ejecución anterior"


def header(n):
    return f"   🔍 SELF-HEALING: Buscando selector alternativo (máx {n} intentos con IA)..."


def call(n):
    return f"   🤖 Llamada IA #{n}..."


def suggests(selector):
    return f"   💡 IA sugiere: {selector}"


def rejected(reason):
    return f"   ❌ Rechazado: {reason}"


ASK_AGAIN = "   🔄 Pidiendo alternativa a IA..."
NO_ANSWER = "   ❌ IA no pudo sugerir un selector"
REPEATED = "   ⚠️ IA repitió el mismo selector, pidiendo otro..."
REJECTED_EARLIER = "   ⚠️ Selector ya fue rechazado anteriormente, pidiendo otro..."


def banner(final, calls=1, position=None):
    lines = [
        "\n🔧 SELF-HEALING ACTIVADO",
        f"   Selector original (fallido): {FAILED}",
        f"   Selector sugerido por IA:    {final}",
        f"   Elemento: {CONTEXT['element_name']}",
        f"   Acción: {CONTEXT['action_context']}",
    ]
    if calls > 1:
        lines.append(f"   🔄 Resuelto en intento #{calls} de IA")
    if position is not None:
        lines.append(f"   ℹ️  Múltiples elementos, usando el #{position} (visible)")
    return lines + ["   ✅ Selector verificado - elemento encontrado e interactuable\n"]


def summary(calls, attempts):
    return [
        f"\n⚠️ SELF-HEALING: No se encontró selector válido después de {calls} intento(s)",
        f"   Original: {FAILED}",
        "   Intentos fallidos:",
        *[f"     - '{selector}' → {reason}" for selector, reason in attempts],
        "   💡 Sugerencia: Verificar que la página cargó completamente\n",
    ]


def printed(lines):
    return "".join(line + "\n" for line in lines)


def expected_prompts(manager, page, attempt_lists):
    """The prompts the builders make for this page, one per AI call: the
    first prompt for an empty list of attempts, else the retry prompt."""
    values = dict(CONTEXT, failed_selector=FAILED, page_url=SHOP_URL, page_title="Checkout",
                  html_content=manager._capture_relevant_html(page))
    prompts = []
    for attempts in attempt_lists:
        records = [{"selector": s, "reason": r} for s, r in attempts]
        prompts.append(manager._build_retry_prompt(**values, failed_attempts=records)
                       if records else manager._build_prompt(**values))
    return prompts


def log_outcomes(manager):
    return [(e["suggested_selector"], e["success"]) for e in manager.healing_log]


@pytest.fixture
def shop(live_page):
    live_page.route(SHOP_URL, lambda route: route.fulfill(body=SHOP_HTML,
                                                          content_type="text/html"))
    live_page.goto(SHOP_URL)
    return live_page


def heal(manager, page, failed=FAILED, **context):
    return manager.attempt_heal(page, failed, **dict(CONTEXT, **context))


@pytest.mark.parametrize(
    ("max_retries", "answers", "result", "lines", "rejections", "outcomes", "prompted"),
    [
        pytest.param(
            2, ["#buy-now"], "#buy-now",
            [header(3), call(1), suggests("#buy-now"), *banner("#buy-now")],
            [], [("#buy-now", True)], [[]],
            id="success at once"),
        pytest.param(
            2, ["#nope", "#buy-now"], "#buy-now",
            [header(3), call(1), suggests("#nope"), rejected(R0), ASK_AGAIN,
             call(2), suggests("#buy-now"), *banner("#buy-now", calls=2)],
            ["#nope"], [("#nope", False), ("#buy-now", True)], [[], [("#nope", R0)]],
            id="success at the second call"),
        pytest.param(
            2, ["#nope", "#gone", "div["], None,
            [header(3), call(1), suggests("#nope"), rejected(R0), ASK_AGAIN,
             call(2), suggests("#gone"), rejected(R1), ASK_AGAIN,
             call(3), suggests("div["), rejected(R0),
             *summary(3, [("#nope", R0), ("#gone", R1), ("div[", R0)])],
            ["#nope", "#gone", "div["], [("#nope", False), ("#gone", False), ("div[", False)],
            [[], [("#nope", R0)], [("#nope", R0), ("#gone", R1)]],
            id="gave up after three rejections"),
        pytest.param(
            0, ["#nope"], None,
            [header(1), call(1), suggests("#nope"), rejected(R0), *summary(1, [("#nope", R0)])],
            ["#nope"], [("#nope", False)], [[]],
            id="max_retries 0"),
        pytest.param(
            -1, [], None, [header(0)], [], [], [],
            id="max_retries -1"),
        pytest.param(
            2, ["NO_MATCH"], None, [header(3), call(1), NO_ANSWER], [], [], [[]],
            id="no answer"),
        pytest.param(
            2, ["#nope", ""], None,
            [header(3), call(1), suggests("#nope"), rejected(R0), ASK_AGAIN, call(2), NO_ANSWER,
             *summary(2, [("#nope", R0)])],
            ["#nope"], [("#nope", False)], [[], [("#nope", R0)]],
            id="no answer after a rejection"),
        pytest.param(
            2, ["#nope", "#nope", "#buy-now"], "#buy-now",
            [header(3), call(1), suggests("#nope"), rejected(R0), ASK_AGAIN,
             call(2), suggests("#nope"), REPEATED,
             call(3), suggests("#buy-now"), *banner("#buy-now", calls=3)],
            ["#nope"], [("#nope", False), ("#buy-now", True)],
            [[], [("#nope", R0)], [("#nope", R0)]],
            id="repeated within the request"),
        pytest.param(
            1, ["#nope", "#nope"], None,
            [header(2), call(1), suggests("#nope"), rejected(R0), ASK_AGAIN,
             call(2), suggests("#nope"), REPEATED, *summary(2, [("#nope", R0)])],
            ["#nope"], [("#nope", False)], [[], [("#nope", R0)]],
            id="a repeat uses up the last call"),
        pytest.param(
            2, [".pay"], ".pay >> nth=1",
            [header(3), call(1), suggests(".pay"), *banner(".pay >> nth=1", position=2)],
            [], [(".pay >> nth=1", True)], [[]],
            id="second of two matches"),
        pytest.param(
            2, [".link"], ".link >> nth=0",
            [header(3), call(1), suggests(".link"), *banner(".link >> nth=0", position=1)],
            [], [(".link >> nth=0", True)], [[]],
            id="first of two matches"),
    ],
)
def test_outcomes(manager, shop, capsys, max_retries, answers, result, lines, rejections,
                  outcomes, prompted):
    manager.max_retries = max_retries
    manager._provider = provider = ScriptedProvider(answers)
    assert heal(manager, shop) == result
    assert capsys.readouterr().out == printed(lines)
    assert provider.prompts == expected_prompts(manager, shop, prompted)
    assert manager._cache == ({KEY: result} if result else {})
    assert manager._failed_suggestions == ({KEY: rejections} if rejections else {})
    assert log_outcomes(manager) == outcomes


def test_log_entries_carry_the_request(manager, shop):
    manager._provider = ScriptedProvider(["#nope", "#buy-now"])
    heal(manager, shop)
    for entry, success in zip(manager.healing_log, (False, True)):
        assert {k: entry[k] for k in ("feature", "scenario", "step", "element_name", "action",
                                      "original_selector", "page_url", "success")} == {
            "feature": "Checkout", "scenario": "Compra rápida",
            "step": "Cuando hago click en Comprar", "element_name": "buy_button",
            "action": "click", "original_selector": FAILED, "page_url": SHOP_URL,
            "success": success}


def test_records_of_a_successful_retry(manager, shop, manager_records):
    manager._provider = ScriptedProvider(["#nope", "#gone", "#buy-now"])
    heal(manager, shop)
    assert manager_records() == [
        ("WARNING", "SELF_HEALING: Selector '#nope' encontró 0 elementos. Rechazando."),
        ("WARNING", "SELF_HEALING: Selector '#gone' encontró elemento pero NO es visible."),
    ]


def test_disabled_never_touches_the_page(manager, capsys, manager_records):
    manager.enabled = False
    manager._get_provider = pytest.fail
    assert manager.attempt_heal(object(), FAILED, "buy_button", "click") is None
    assert capsys.readouterr().out == "" and manager_records() == []
    assert (manager._cache, manager._failed_suggestions, manager.healing_log) == ({}, {}, [])


def test_cache_hit(manager, shop, capsys, manager_records):
    manager._cache[KEY] = "#buy-now"
    manager._get_provider = pytest.fail
    assert heal(manager, shop) == "#buy-now"
    assert capsys.readouterr().out == ""
    assert manager_records() == [("INFO", "SELF_HEALING: Usando selector cacheado: #buy-now")]
    assert manager._cache == {KEY: "#buy-now"} and manager._failed_suggestions == {}
    assert manager.healing_log == []


def test_cached_none_is_returned(manager):
    manager._cache[f"{FAILED}|{PageDouble().url}"] = None
    assert heal(manager, PageDouble()) is None


@pytest.mark.parametrize("stored", [42, ["#a"], type("Text", (str,), {})("#a")])
def test_non_text_in_the_cache_is_refused(manager, stored):
    page = PageDouble()
    manager._cache[f"{FAILED}|{page.url}"] = stored
    with pytest.raises(TypeError):
        heal(manager, page)
    assert page.calls == []


def test_another_address_is_another_key(manager, shop, capsys):
    manager._cache[f"{FAILED}|https://shop.example/other"] = "#elsewhere"
    manager._provider = ScriptedProvider(["#buy-now"])
    assert heal(manager, shop) == "#buy-now"
    assert manager._cache[KEY] == "#buy-now"


@pytest.fixture
def provider_module(monkeypatch):
    module = types.ModuleType("tervana_framework.core.ai_provider")
    monkeypatch.setitem(sys.modules, module.__name__, module)
    return module


def test_no_provider(manager, provider_module, capsys, manager_records):
    provider_module.get_ai_provider = lambda model=None: None
    page = PageDouble()
    assert heal(manager, page) is None
    assert page.calls == [] and capsys.readouterr().out == "" and manager_records() == []
    assert (manager._cache, manager._failed_suggestions, manager.healing_log) == ({}, {}, [])


def test_provider_that_cannot_be_made_switches_healing_off(manager, provider_module, capsys):
    def get_ai_provider(model=None):
        raise ImportError("no client library")

    provider_module.get_ai_provider = get_ai_provider
    assert heal(manager, PageDouble()) is None
    assert capsys.readouterr().out == "" and manager.enabled is False


def test_provider_from_the_factory(manager, provider_module, shop):
    made = []

    def get_ai_provider(model=None):
        made.append(model)
        return ScriptedProvider(["#buy-now"])

    provider_module.get_ai_provider = get_ai_provider
    assert heal(manager, shop) == "#buy-now"
    assert made == [None]


def test_rejected_in_an_earlier_request(manager, shop, capsys):
    manager.max_retries = 0
    manager._provider = ScriptedProvider(["#nope"])
    heal(manager, shop)
    capsys.readouterr()
    manager.max_retries = 2
    manager._provider = provider = ScriptedProvider(["#nope", "#buy-now"])
    assert heal(manager, shop) == "#buy-now"
    assert capsys.readouterr().out == printed([
        header(3), call(1), suggests("#nope"), REJECTED_EARLIER,
        call(2), suggests("#buy-now"), *banner("#buy-now", calls=2)])
    assert provider.prompts == expected_prompts(manager, shop, [[], [("#nope", EARLIER)]])
    assert manager._failed_suggestions == {KEY: ["#nope"]}
    assert log_outcomes(manager) == [("#nope", False), ("#buy-now", True)]


def test_earlier_rejection_in_the_summary(manager, shop, capsys):
    manager._failed_suggestions[KEY] = ["#nope"]
    manager.max_retries = 0
    manager._provider = ScriptedProvider(["#nope"])
    assert heal(manager, shop) is None
    assert capsys.readouterr().out == printed([
        header(1), call(1), suggests("#nope"), REJECTED_EARLIER,
        *summary(1, [("#nope", EARLIER)])])
    assert manager.healing_log == [] and manager._failed_suggestions == {KEY: ["#nope"]}


@pytest.mark.parametrize(
    ("answers", "result", "lines"),
    [
        (["#nope", "#buy-now"], "#buy-now",
         [header(3), call(1), suggests("#nope"), rejected(R0), ASK_AGAIN,
          call(2), suggests("#buy-now")]),
        (["#nope", "#gone", "#nope"], None,
         [header(3), call(1), suggests("#nope"), rejected(R0), ASK_AGAIN,
          call(2), suggests("#gone"), rejected(R1), ASK_AGAIN, call(3), suggests("#nope"),
          REPEATED]),
    ],
)
def test_quiet_without_log_suggestions(manager, shop, capsys, answers, result, lines):
    manager.log_suggestions = False
    manager._provider = ScriptedProvider(answers)
    assert heal(manager, shop) == result
    assert capsys.readouterr().out == printed(lines)


class NothingUsable(SelfHealingManager):
    """A stricter verification that turns every suggestion down."""

    def _verify_selector(self, page, selector):
        return False


def test_several_matches_none_usable(shop, capsys):
    manager = NothingUsable()
    manager.enabled, manager.max_retries = True, 0
    manager._provider = ScriptedProvider(["button"])
    assert heal(manager, shop) is None
    assert rejected("3 elementos encontrados (ninguno visible/interactuable)") in \
        capsys.readouterr().out.splitlines()


def test_counting_may_only_be_interrupted(capsys):
    manager = NothingUsable()
    manager.enabled = True
    manager._provider = ScriptedProvider(["#a"])
    page = PageDouble(locator=LocatorDouble([], count_error=KeyboardInterrupt()))
    with pytest.raises(KeyboardInterrupt):
        heal(manager, page)
    assert manager.healing_log == [] and manager._failed_suggestions == {}


class Recording(SelfHealingManager):
    """Records how the loop calls the manager's own steps."""

    def __init__(self):
        super().__init__()
        self.calls = []

    def _get_provider(self):
        self.calls.append(("_get_provider", (), {}))
        return super()._get_provider()

    def _capture_relevant_html(self, *args, **kwargs):
        self.calls.append(("_capture_relevant_html", args, kwargs))
        return "<p>captured</p>"

    def _build_prompt(self, *args, **kwargs):
        self.calls.append(("_build_prompt", args, kwargs))
        return "first prompt"

    def _build_retry_prompt(self, *args, **kwargs):
        self.calls.append(("_build_retry_prompt", args, dict(kwargs)))
        return "retry prompt"

    def _verify_selector(self, *args, **kwargs):
        self.calls.append(("_verify_selector", args, kwargs))
        return super()._verify_selector(*args, **kwargs)

    def _register_healing(self, *args, **kwargs):
        self.calls.append(("_register_healing", args, kwargs))
        return super()._register_healing(*args, **kwargs)


def test_own_steps_are_called_through_the_instance(shop):
    manager = Recording()
    manager.enabled = True
    manager._provider = provider = ScriptedProvider(["#nope", "#buy-now"])
    assert heal(manager, shop) == "#buy-now"
    assert provider.prompts == ["first prompt", "retry prompt"]
    texts = dict(CONTEXT, failed_selector=FAILED)
    context = dict(texts, page_url=SHOP_URL, page_title="Checkout",
                   html_content="<p>captured</p>")
    names = ["failed_selector", "suggested_selector", "element_name", "action_context",
             "step_text", "scenario_name", "feature_name", "page_url", "success"]
    record = {"selector": "#nope", "reason": R0}
    expected = [
        ("_get_provider", (), {}),
        ("_capture_relevant_html", (shop,), {}),
        ("_build_prompt", (), context),
        ("_get_provider", (), {}),
        ("_verify_selector", (shop, "#nope"), {}),
        ("_register_healing", (), dict(zip(names, [FAILED, "#nope", *list(CONTEXT.values()),
                                                   SHOP_URL, False]))),
        ("_build_retry_prompt", (), dict(context, failed_attempts=[record])),
        ("_get_provider", (), {}),
        ("_verify_selector", (shop, "#buy-now"), {}),
        ("_register_healing", (), dict(zip(names, [FAILED, "#buy-now", *list(CONTEXT.values()),
                                                   SHOP_URL, True]))),
    ]
    assert manager.calls == expected


def test_changes_before_an_error_stay(manager, shop):
    class FailingRecord(SelfHealingManager):
        def _register_healing(self, **kwargs):
            raise RuntimeError("report store is full")

    manager = FailingRecord()
    manager.enabled = True
    manager._provider = ScriptedProvider(["#nope", "#buy-now"])
    with pytest.raises(RuntimeError, match="report store is full"):
        heal(manager, shop)
    assert manager._failed_suggestions == {KEY: ["#nope"]} and manager._cache == {}


TEXT_PARAMS = ["failed_selector", "element_name", "action_context", "step_text",
               "scenario_name", "feature_name"]


@pytest.mark.parametrize(
    ("args", "kwargs"),
    [
        *[pytest.param((), {name: None}, id=f"{name} None") for name in TEXT_PARAMS],
        pytest.param((), {"element_name": type("Name", (str,), {})("x")}, id="str subclass"),
        pytest.param(("#a", "el"), {}, id="too few"),
        pytest.param(("#a", "el", "click", "", "", "", "extra"), {}, id="too many"),
        pytest.param((), {"step": ""}, id="unknown keyword"),
    ],
)
def test_argument_checks_come_first(manager, capsys, manager_records, args, kwargs):
    page = PageDouble()
    manager._get_provider = pytest.fail
    manager._cache[f"{FAILED}|{page.url}"] = "#cached"
    values = dict(zip(["failed_selector", "element_name", "action_context"],
                      [FAILED, "el", "click"]))
    if args:
        call_args, call_kwargs = (page, *args), kwargs
    else:
        call_args, call_kwargs = (page,), dict(values, **kwargs)
    with pytest.raises(TypeError):
        manager.attempt_heal(*call_args, **call_kwargs)
    assert page.calls == [] and capsys.readouterr().out == "" and manager_records() == []


def test_everything_by_keyword(manager, shop):
    manager._provider = ScriptedProvider(["#buy-now"])
    assert manager.attempt_heal(page=shop, failed_selector=FAILED, **CONTEXT) == "#buy-now"


def test_defaults_are_empty_texts(shop):
    manager = Recording()
    manager.enabled = True
    manager._provider = ScriptedProvider(["#buy-now"])
    manager.attempt_heal(shop, FAILED, "buy_button", "click")
    [(_, _, kwargs)] = [c for c in manager.calls if c[0] == "_build_prompt"]
    assert (kwargs["step_text"], kwargs["scenario_name"], kwargs["feature_name"]) == ("", "", "")


def fresh(text):
    """A str object of its own, so its reference count is the test's alone."""
    return "".join([text[:1], text[1:]])


def test_no_references_leak(manager, shop, capsys):
    args = [shop, *(fresh(v) for v in [FAILED, *CONTEXT.values()])]
    manager._provider = ScriptedProvider(["#nope", "#buy-now"] * 40)
    heal(manager, shop)  # warm up whatever caches the first call fills
    manager.clear_cache()
    before = [sys.getrefcount(a) for a in args]
    for _ in range(39):
        assert manager.attempt_heal(*args) == "#buy-now"  # a full loop
        manager.clear_cache()
        manager.clear_log()
    for _ in range(200):
        manager._cache[f"{args[1]}|{SHOP_URL}"] = "#buy-now"
        assert manager.attempt_heal(*args) == "#buy-now"  # cache hits
    manager.clear_cache()
    capsys.readouterr()
    assert [sys.getrefcount(a) for a in args] == before


def test_without_a_chosen_index_the_suggestion_stands(shop):
    class Forgetful(SelfHealingManager):
        def _verify_selector(self, page, selector):
            del self._verified_nth_index
            return True

    manager = Forgetful()
    manager.enabled = True
    manager._provider = ScriptedProvider([".pay"])
    assert heal(manager, shop) == ".pay"


class Address:
    """An address object whose str() differs from its format()."""

    def __str__(self):
        return "str-form"

    def __format__(self, how):
        return "format-form"


def test_values_go_into_texts_in_their_str_form(manager):
    page = PageDouble(url=Address())
    manager._cache[FAILED + "|str-form"] = "#hit"
    assert heal(manager, page) == "#hit"
