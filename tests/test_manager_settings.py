"""Construction of SelfHealingManager from the environment, its state and resets."""
import gc
import os
import weakref

import pytest
from hypothesis import given, strategies as st

from tervana_framework.core import selfmend
from tervana_framework.core.selfmend import SelfHealingManager

VARIABLES = [
    "SELF_HEALING_ENABLED",
    "SELF_HEALING_MODEL",
    "SELF_HEALING_AUTO_UPDATE_POM",
    "SELF_HEALING_MAX_RETRIES",
    "SELF_HEALING_LOG_SUGGESTIONS",
    "SELF_HEALING_MAX_HTML_LENGTH",
    "SELF_HEALING_CONFIDENCE_THRESHOLD",
]


@pytest.fixture(autouse=True)
def clean_environment(monkeypatch):
    for name in VARIABLES:
        monkeypatch.delenv(name, raising=False)


def test_defaults_in_order():
    manager = SelfHealingManager()
    assert list(vars(manager).items()) == [
        ("enabled", False),
        ("model", None),
        ("auto_update_pom", False),
        ("max_retries", 2),
        ("log_suggestions", True),
        ("max_html_length", 15000),
        ("confidence_threshold", 0.7),
        ("healing_log", []),
        ("_cache", {}),
        ("_failed_suggestions", {}),
        ("_provider", None),
        ("_verified_nth_index", None),
    ]
    assert type(manager.max_retries) is int and type(manager.confidence_threshold) is float


@pytest.mark.parametrize(
    ("variable", "text", "attribute", "expected"),
    [
        ("SELF_HEALING_ENABLED", "true", "enabled", True),
        ("SELF_HEALING_ENABLED", "TRUE", "enabled", True),
        ("SELF_HEALING_ENABLED", "True", "enabled", True),
        ("SELF_HEALING_ENABLED", "1", "enabled", False),
        ("SELF_HEALING_ENABLED", "yes", "enabled", False),
        ("SELF_HEALING_ENABLED", "on", "enabled", False),
        ("SELF_HEALING_ENABLED", "true ", "enabled", False),
        ("SELF_HEALING_AUTO_UPDATE_POM", "tRuE", "auto_update_pom", True),
        ("SELF_HEALING_LOG_SUGGESTIONS", "", "log_suggestions", False),
        ("SELF_HEALING_LOG_SUGGESTIONS", "false", "log_suggestions", False),
        ("SELF_HEALING_MODEL", "", "model", None),
        ("SELF_HEALING_MODEL", " ", "model", " "),
        ("SELF_HEALING_MODEL", "gemini-2.0-flash", "model", "gemini-2.0-flash"),
        ("SELF_HEALING_MAX_RETRIES", "0", "max_retries", 0),
        ("SELF_HEALING_MAX_RETRIES", "-1", "max_retries", -1),
        ("SELF_HEALING_MAX_RETRIES", " 3 ", "max_retries", 3),
        ("SELF_HEALING_MAX_RETRIES", "1_0", "max_retries", 10),
        ("SELF_HEALING_MAX_HTML_LENGTH", "\u0663\u0660", "max_html_length", 30),
        ("SELF_HEALING_CONFIDENCE_THRESHOLD", "1", "confidence_threshold", 1.0),
        ("SELF_HEALING_CONFIDENCE_THRESHOLD", " 0.25\n", "confidence_threshold", 0.25),
    ],
)
def test_setting_conversion(monkeypatch, variable, text, attribute, expected):
    monkeypatch.setenv(variable, text)
    value = getattr(SelfHealingManager(), attribute)
    assert value == expected and type(value) is type(expected)


@pytest.mark.parametrize(
    ("variable", "text", "builtin"),
    [
        ("SELF_HEALING_MAX_RETRIES", "", int),
        ("SELF_HEALING_MAX_RETRIES", "2.0", int),
        ("SELF_HEALING_MAX_RETRIES", "dos", int),
        ("SELF_HEALING_MAX_HTML_LENGTH", "15k", int),
        ("SELF_HEALING_CONFIDENCE_THRESHOLD", "abc", float),
        ("SELF_HEALING_CONFIDENCE_THRESHOLD", "", float),
    ],
)
def test_rejected_numbers_raise_the_builtins_error(monkeypatch, variable, text, builtin):
    monkeypatch.setenv(variable, text)
    with pytest.raises(ValueError) as expected:
        builtin(text)
    with pytest.raises(ValueError) as raised:
        SelfHealingManager()
    assert str(raised.value) == str(expected.value)


env_text = st.text(st.characters(exclude_categories=["Cs"], exclude_characters="\x00"))


@given(text=env_text)
def test_conversions_agree_with_python(text):
    try:
        os.environ["SELF_HEALING_ENABLED"] = text
        os.environ["SELF_HEALING_MAX_RETRIES"] = text
        try:
            expected_int = int(text)
        except ValueError:
            with pytest.raises(ValueError):
                SelfHealingManager()
            os.environ["SELF_HEALING_MAX_RETRIES"] = "2"
            expected_int = 2
        manager = SelfHealingManager()
        assert manager.enabled is (text.lower() == "true")
        assert manager.max_retries == expected_int
    finally:
        os.environ.pop("SELF_HEALING_ENABLED", None)
        os.environ.pop("SELF_HEALING_MAX_RETRIES", None)


class UpperCaseEnviron(os._Environ):
    def __getitem__(self, key):
        return super().__getitem__(key).upper()


def real_environ(monkeypatch):
    os.environb[b"SELF_HEALING_MODEL"] = b"modelo-\xff"  # not UTF-8: surrogateescape
    monkeypatch.setenv("SELF_HEALING_ENABLED", "TRUE")
    return os.environ


def plain_dict(monkeypatch):
    return {"SELF_HEALING_MAX_RETRIES": "5", "SELF_HEALING_MODEL": "m"}


def class_override(monkeypatch):
    environ = UpperCaseEnviron({b"SELF_HEALING_MODEL": b"m"}, os.environ.encodekey,
                               os.environ.decodevalue, os.environ.encodevalue,
                               os.environ.decodevalue)
    return environ


def key_refused(monkeypatch):
    def encodekey(key):
        if key == "SELF_HEALING_MAX_RETRIES":
            raise KeyError(key)
        return original(key)
    original = os.environ.encodekey
    monkeypatch.setenv("SELF_HEALING_MAX_RETRIES", "7")
    monkeypatch.setenv("SELF_HEALING_MAX_HTML_LENGTH", "900")
    monkeypatch.setattr(os.environ, "encodekey", encodekey)
    return os.environ


def instance_get(monkeypatch):
    monkeypatch.setattr(os.environ, "get", lambda key, default=None: {
        "SELF_HEALING_CONFIDENCE_THRESHOLD": "0.25"}.get(key, default), raising=False)
    return os.environ


@pytest.mark.parametrize("make_environ",
                         [real_environ, plain_dict, class_override, key_refused, instance_get])
def test_settings_are_what_os_getenv_reads(monkeypatch, make_environ):
    monkeypatch.setattr(os, "environ", make_environ(monkeypatch))
    try:
        expected = [os.getenv(name, "\0") for name in VARIABLES]
        manager = SelfHealingManager()
    finally:
        os.environb.pop(b"SELF_HEALING_MODEL", None)
    read = [manager.enabled, manager.model, manager.max_retries, manager.max_html_length,
            manager.confidence_threshold]
    defaults = ["false", "", "2", "15000", "0.7"]
    texts = [text if text != "\0" else default for text, default in
             zip([expected[0], expected[1], expected[3], expected[5], expected[6]], defaults)]
    assert read == [texts[0].lower() == "true", texts[1] or None, int(texts[2]), int(texts[3]),
                    float(texts[4])]


def settings_as_python_reads_them():
    """The constructor's reading of the settings, written in Python."""
    return {
        "enabled": os.getenv("SELF_HEALING_ENABLED", "false").lower() == "true",
        "model": os.getenv("SELF_HEALING_MODEL", "") or None,
        "auto_update_pom": os.getenv("SELF_HEALING_AUTO_UPDATE_POM", "false").lower() == "true",
        "max_retries": int(os.getenv("SELF_HEALING_MAX_RETRIES", "2")),
        "log_suggestions": os.getenv("SELF_HEALING_LOG_SUGGESTIONS", "true").lower() == "true",
        "max_html_length": int(os.getenv("SELF_HEALING_MAX_HTML_LENGTH", "15000")),
        "confidence_threshold": float(os.getenv("SELF_HEALING_CONFIDENCE_THRESHOLD", "0.7")),
    }


def replaced_getenv(monkeypatch):
    values = {"SELF_HEALING_ENABLED": "true", "SELF_HEALING_MAX_RETRIES": "4"}
    monkeypatch.setattr(os, "getenv", lambda key, default=None: values.get(key, default))


def value_decoding_refused(monkeypatch):
    def decodevalue(value):
        raise KeyError(value)
    monkeypatch.setenv("SELF_HEALING_ENABLED", "true")
    monkeypatch.setenv("SELF_HEALING_MAX_HTML_LENGTH", "900")
    monkeypatch.setattr(os.environ, "decodevalue", decodevalue)


def model_not_text(value):
    def replace(monkeypatch):
        real = os.getenv
        monkeypatch.setattr(os, "getenv", lambda key, default=None:
                            value if key == "SELF_HEALING_MODEL" else real(key, default))
    return replace


@pytest.mark.parametrize("change", [replaced_getenv, value_decoding_refused,
                                    model_not_text(7), model_not_text(0), model_not_text([])],
                         ids=["replaced getenv", "decodevalue KeyError", "model 7",
                              "model 0", "model []"])
def test_settings_follow_os_getenv_as_python_does(monkeypatch, change):
    change(monkeypatch)
    expected = settings_as_python_reads_them()
    manager = SelfHealingManager()
    assert {name: getattr(manager, name) for name in expected} == expected


def test_environment_is_read_at_construction_only(monkeypatch):
    manager = SelfHealingManager()
    monkeypatch.setenv("SELF_HEALING_ENABLED", "true")
    assert manager.enabled is False
    manager.enabled = True
    assert manager.enabled is True
    assert SelfHealingManager().enabled is True


def test_each_manager_owns_its_containers():
    first, second = SelfHealingManager(), SelfHealingManager()
    for name in ("healing_log", "_cache", "_failed_suggestions"):
        assert getattr(first, name) is not getattr(second, name)


def test_constructor_takes_no_arguments():
    with pytest.raises(TypeError):
        SelfHealingManager(1)
    with pytest.raises(TypeError):
        SelfHealingManager(enabled=True)


def test_resets_keep_the_same_containers():
    manager = SelfHealingManager()
    cache, failed, log = manager._cache, manager._failed_suggestions, manager.healing_log
    cache["#a|http://x"] = "#b"
    failed["#a|http://x"] = ["#c"]
    log.append({"success": True})
    manager._provider = provider = object()

    assert manager.clear_cache() is None
    assert manager._cache is cache and cache == {}
    assert manager._failed_suggestions is failed and failed == {}
    assert log == [{"success": True}] and manager._provider is provider

    assert manager.clear_log() is None
    assert manager.healing_log is log and log == []


def test_clear_cache_stops_at_the_first_failing_container():
    class Broken(dict):
        def clear(self):
            raise RuntimeError("no")

    manager = SelfHealingManager()
    manager._cache = Broken(a=1)
    manager._failed_suggestions = {"k": ["x"]}
    with pytest.raises(RuntimeError, match="no"):
        manager.clear_cache()
    assert manager._failed_suggestions == {"k": ["x"]}


@pytest.mark.parametrize("method", ["clear_cache", "clear_log"])
def test_resets_take_no_arguments(method):
    manager = SelfHealingManager()
    with pytest.raises(TypeError, match="at most 0"):
        getattr(manager, method)(1)
    with pytest.raises(TypeError, match="unexpected keyword argument 'x'"):
        getattr(manager, method)(x=1)


def test_ordinary_class_facts():
    assert SelfHealingManager.__bases__ == (object,)
    assert SelfHealingManager.__module__ == "tervana_framework.core.selfmend"
    assert SelfHealingManager.__qualname__ == "SelfHealingManager"
    manager = SelfHealingManager()
    manager.extra = 1
    assert vars(manager)["extra"] == 1
    assert weakref.ref(manager)() is manager
    assert selfmend.logger.name == "tervana_framework.core.selfmend"
    assert selfmend.__name__ == "tervana_framework.core.selfmend"
    assert selfmend.__file__.endswith((".so", ".pyd"))


def test_python_subclass_runs_the_constructor():
    class Tuned(SelfHealingManager):
        def __init__(self):
            super().__init__()
            self.max_retries = 5

    tuned = Tuned()
    assert tuned.max_retries == 5 and tuned.healing_log == []
    assert isinstance(tuned, SelfHealingManager)


def test_cycle_through_the_provider_is_collected():
    class Provider:
        pass

    manager = SelfHealingManager()
    manager._provider = Provider()
    manager._provider.manager = manager
    probe = weakref.ref(manager)
    del manager
    gc.collect()
    assert probe() is None


def test_cycle_in_a_subclass_is_collected():
    class Sub(SelfHealingManager):
        pass

    manager = Sub()
    manager.me = manager
    probe = weakref.ref(manager)
    del manager
    gc.collect()
    assert probe() is None


def test_an_unset_variable_reads_as_its_text_in_the_defaults_table(monkeypatch):
    assert list(selfmend.ENVIRONMENT_DEFAULTS) == VARIABLES
    unset = vars(SelfHealingManager())
    for name, text in selfmend.ENVIRONMENT_DEFAULTS.items():
        monkeypatch.setenv(name, text)
    assert vars(SelfHealingManager()) == unset
    with pytest.raises(TypeError):
        selfmend.ENVIRONMENT_DEFAULTS["SELF_HEALING_MAX_RETRIES"] = "9"
