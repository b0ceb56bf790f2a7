import logging
import os
import re
from dataclasses import fields
from pathlib import Path

import pytest
from hypothesis import given, strategies as st

from tervana_framework.core.running.browser_session import BrowserNotFoundError, browser_executable
from tervana_framework.core.selfmend import SelfHealingManager
from tervana_framework.core.shared.settings import Settings, SettingsError, apply_user_data, is_postgres_url, variables

README = Path(__file__).resolve().parent.parent / "README.md"
ENDPOINT = "a ws://, wss://, http:// or https:// URL such as http://127.0.0.1:9222"


@pytest.fixture(autouse=True)
def clean_environment(monkeypatch):
    for name in variables():
        monkeypatch.delenv(name, raising=False)


def test_defaults_without_any_setting():
    assert Settings.from_env() == Settings(
        base_url="", headless=True, browser_executable="", selector_timeout_ms=3000,
        action_timeout_ms=10000, page_objects_dir=Path("pages"), report_dir=Path("reports"), log_level="INFO")


@pytest.mark.parametrize("name, value, field, expected", [
    ("HEADLESS", "false", "headless", False),
    ("HEADLESS", " TRUE ", "headless", True),
    ("SELECTOR_TIMEOUT_MS", "500", "selector_timeout_ms", 500),
    ("SELECTOR_TIMEOUT_MS", "", "selector_timeout_ms", 3000),
    ("ACTION_TIMEOUT_MS", " 3600000 ", "action_timeout_ms", 3_600_000),
    ("PAGE_OBJECTS_DIR", "po", "page_objects_dir", Path("po")),
    ("LOG_LEVEL", "debug", "log_level", "DEBUG"),
    ("BASE_URL", "http://localhost:8000/app", "base_url", "http://localhost:8000/app"),
    ("BASE_URL", "file:///srv/site", "base_url", "file:///srv/site"),
    ("SELF_HEALING_STORE", " shared/memory.sqlite ", "healing_store", Path("shared/memory.sqlite")),
    ("SELF_HEALING_STORE", "", "healing_store", None),
    ("SELF_HEALING_STORE_MAX_AGE_DAYS", "30", "healing_store_max_age_days", 30),
    ("BROWSER_CDP_URL", "http://127.0.0.1:9222", "browser_cdp_url", "http://127.0.0.1:9222"),
    ("BROWSER_WS_ENDPOINT", "wss://farm.example/pw?token=t", "browser_ws_endpoint", "wss://farm.example/pw?token=t"),
])
def test_values_from_the_environment(monkeypatch, name, value, field, expected):
    monkeypatch.setenv(name, value)
    assert getattr(Settings.from_env(), field) == expected


@pytest.mark.parametrize("name, value, allowed", [
    ("HEADLESS", "maybe", "true or false"),
    ("SELECTOR_TIMEOUT_MS", "3s", "a whole number of milliseconds from 1 to 3600000"),
    ("SELECTOR_TIMEOUT_MS", "0", "a whole number of milliseconds from 1 to 3600000"),
    ("ACTION_TIMEOUT_MS", "-5", "a whole number of milliseconds from 1 to 3600000"),
    ("ACTION_TIMEOUT_MS", "3600001", "a whole number of milliseconds from 1 to 3600000"),
    ("BASE_URL", "localhost:8000", "an absolute URL such as http://localhost:8000"),
    ("BASE_URL", "http://[::1", "an absolute URL such as http://localhost:8000"),
    ("BASE_URL", "http://127.0.0.1:99999", "an absolute URL such as http://localhost:8000"),
    ("BASE_URL", "http://:8000/app", "an absolute URL such as http://localhost:8000"),
    ("LOG_LEVEL", "verbose", "one of CRITICAL, FATAL, ERROR, WARN, WARNING, INFO, DEBUG, NOTSET"),
    ("SELF_HEALING_MAX_RETRIES", "", "a whole number from 0 to 10"),
    ("SELF_HEALING_MAX_RETRIES", "-1", "a whole number from 0 to 10"),
    ("SELF_HEALING_MAX_RETRIES", "99999", "a whole number from 0 to 10"),
    ("SELF_HEALING_MAX_HTML_LENGTH", "0", "a whole number of characters of at least 1"),
    ("SELF_HEALING_CONFIDENCE_THRESHOLD", "high", "a number from 0 to 1"),
    ("SELF_HEALING_CONFIDENCE_THRESHOLD", "nan", "a number from 0 to 1"),
    ("BROWSER_CDP_URL", "localhost:9222", ENDPOINT),
    ("BROWSER_CDP_URL", "ftp://127.0.0.1:9222", ENDPOINT),
    ("BROWSER_WS_ENDPOINT", "ws://", ENDPOINT),
])
def test_an_unusable_value_names_its_variable_value_and_what_is_allowed(monkeypatch, name, value, allowed):
    monkeypatch.setenv(name, value)
    with pytest.raises(SettingsError) as raised:
        Settings.from_env()
    assert str(raised.value) == f"{name} is {value!r} but must be {allowed}"


@pytest.mark.parametrize("name, value, shown, allowed", [
    ("BROWSER_CDP_URL", "user:secret@farm.example:443/cdp?token=secret", "…farm.example:443/cdp…", ENDPOINT),
    ("SELF_HEALING_STORE", "mysql://qa:secret@db.example:3306/healing", "mysql://…db.example:3306/healing",
     "a path or a postgresql:// URL"),
])
def test_an_unusable_address_is_shown_without_its_secrets(monkeypatch, name, value, shown, allowed):
    monkeypatch.setenv(name, value)
    with pytest.raises(SettingsError) as raised:
        Settings.from_env()
    assert str(raised.value) == f"{name} is {shown!r} but must be {allowed}"


def test_every_unusable_value_is_named_in_one_message(monkeypatch):
    monkeypatch.setenv("SELECTOR_TIMEOUT_MS", "0")
    monkeypatch.setenv("SELF_HEALING_MAX_RETRIES", "abc")
    with pytest.raises(SettingsError, match=r"^SELECTOR_TIMEOUT_MS is '0' .*; SELF_HEALING_MAX_RETRIES is 'abc' "):
        Settings.from_env()


@pytest.mark.parametrize("name, value, read_as", [
    ("HEADLESS", "yes", "read as true; write true or false"),
    ("HEADLESS", "0", "read as false; write true or false"),
    ("HEADLESS", "Enabled", "read as true; write true or false"),
    ("SELF_HEALING_ENABLED", "1", "read as false; only the word true turns it on"),
    ("SELF_HEALING_ENABLED", "on", "read as false; only the word true turns it on"),
    ("SELF_HEALING_ENABLED", "true ", "read as false; only the word true turns it on"),
    ("SELF_HEALING_LOG_SUGGESTIONS", "", "read as false; only the word true turns it on"),
    ("GEOLOCATION_ENABLED", "yes", "read as false; only the word true turns it on"),
])
def test_a_loose_switch_is_read_with_a_warning(monkeypatch, name, value, read_as):
    monkeypatch.setenv(name, value)
    notes = []
    Settings.from_env(notes)
    assert notes == [f"{name} is {value!r}: {read_as}"]


@pytest.mark.parametrize("name, note", [
    ("SELF_HEALING_ENABLE", "SELF_HEALING_ENABLE is not a setting and is ignored; did you mean SELF_HEALING_ENABLED?"),
    ("SELF_HEALING_RETRIES", "SELF_HEALING_RETRIES is not a setting and is ignored; did you mean SELF_HEALING_MAX_RETRIES?"),
    ("SELF_HEALING_COLOUR", "SELF_HEALING_COLOUR is not a setting and is ignored"),
])
def test_an_unknown_healing_variable_is_warned_about(monkeypatch, name, note):
    monkeypatch.setenv(name, "true")
    notes = []
    Settings.from_env(notes)
    assert notes == [note]


@pytest.mark.parametrize("name, value", [
    ("HEADLESS", "False"), ("SELF_HEALING_ENABLED", "TRUE"), ("SELF_HEALING_ENABLED", ""),
    ("SELF_HEALING_AUTO_UPDATE_POM", "false"),
    ("SELF_HEALING_FAIL_ON_HEAL", "true"), ("SELF_HEALING_STORE", "memory.sqlite"),  # the framework's own
])
def test_a_plain_switch_gives_no_warning(monkeypatch, name, value):
    monkeypatch.setenv(name, value)
    notes = []
    Settings.from_env(notes)
    assert notes == []


env_text = st.text(st.characters(exclude_categories=["Cs"], exclude_characters="\x00"), max_size=8)


@given(text=env_text)
def test_the_manager_checks_agree_with_the_manager(text):
    """What the checks accept, and how they say a switch was read, is what the manager makes of it."""
    names = ("SELF_HEALING_ENABLED", "SELF_HEALING_MAX_RETRIES", "SELF_HEALING_CONFIDENCE_THRESHOLD")
    try:
        for name in names:
            os.environ[name] = text
        try:
            manager = SelfHealingManager()
        except ValueError:
            manager = None
        notes = []
        try:
            Settings.from_env(notes)
            accepted = True
        except SettingsError:
            accepted = False
        assert accepted == (manager is not None and 0 <= manager.max_retries <= 10
                            and 0 <= manager.confidence_threshold <= 1)
        if accepted:
            warned = [note for note in notes if note.startswith("SELF_HEALING_ENABLED")]
            assert bool(warned) == (text.lower() not in ("true", "false", ""))
            assert manager.enabled is (text.lower() == "true")
    finally:
        for name in names:
            os.environ.pop(name, None)


@pytest.mark.parametrize("text", ["debug", "Warn", "fatal", "NOTSET", "critical", "verbose", "10", " info"])
def test_log_level_names_are_those_of_python_logging(monkeypatch, text):
    monkeypatch.setenv("LOG_LEVEL", text)
    try:
        logging.getLogger("tervana_framework.test").setLevel(text.strip().upper())
        python_accepts = True
    except ValueError:
        python_accepts = False
    try:
        Settings.from_env()
        accepted = True
    except SettingsError:
        accepted = False
    assert accepted == python_accepts


def test_user_data_goes_to_the_environment_ahead_of_it(monkeypatch):
    monkeypatch.setenv("SELECTOR_TIMEOUT_MS", "222")
    monkeypatch.delenv("SOME_PROVIDER_KEY", raising=False)
    notes = []
    apply_user_data({"SELECTOR_TIMEOUT_MS": "333", "SOME_PROVIDER_KEY": "k", "browser": "firefox",
                     "headless": "false", "ai_provider": "local"}, notes)
    try:
        assert Settings.from_env().selector_timeout_ms == 333
        assert os.environ["SOME_PROVIDER_KEY"] == "k" and "browser" not in os.environ
        assert notes == ["-D headless is ignored: settings are written in upper case (HEADLESS)",
                         "-D ai_provider is ignored: settings are written in upper case (AI_PROVIDER)"]
    finally:
        os.environ.pop("SOME_PROVIDER_KEY", None)


def test_every_field_is_a_declared_setting_with_a_readme_row():
    rows = set(re.findall(r"^\| `([A-Z0-9_]+)`", README.read_text(encoding="utf-8"), re.MULTILINE))
    assert all("variable" in item.metadata for item in fields(Settings))
    assert set(variables()) <= rows


def test_chromium_comes_from_the_setting_or_the_path(monkeypatch, tmp_path, chromium_executable):
    assert browser_executable(chromium_executable) == chromium_executable
    with pytest.raises(BrowserNotFoundError, match="BROWSER_EXECUTABLE points to '.*', which is not a file"):
        browser_executable(str(tmp_path / "nothing-here"))
    (tmp_path / "chromium").write_text("#!/bin/sh\n", encoding="utf-8")
    with pytest.raises(BrowserNotFoundError, match="which is not executable"):
        browser_executable(str(tmp_path / "chromium"))
    monkeypatch.setenv("PATH", str(tmp_path))
    with pytest.raises(BrowserNotFoundError, match="put 'chromium' on PATH"):
        browser_executable("")


@pytest.mark.parametrize("location, postgres, kept_as", [
    ("postgresql://tester@127.0.0.1/memory", True, str), ("POSTGRES://db.internal/memory", True, str),
    (" postgresql://db/memory ", True, str), ("postgresql:memory", False, Path),
    ("stores/postgresql://x", False, Path), (".tervana/healing.sqlite", False, Path),
    ("mysql://db/memory", False, SettingsError),
])
def test_one_rule_tells_a_postgres_store_from_a_sqlite_file(monkeypatch, location, postgres, kept_as):
    assert is_postgres_url(location) is postgres
    monkeypatch.setenv("SELF_HEALING_STORE", location)
    if kept_as is SettingsError:
        with pytest.raises(SettingsError, match="SELF_HEALING_STORE"):
            Settings.from_env()
    else:
        assert isinstance(Settings.from_env().healing_store, kept_as)
