from pathlib import Path

import pytest

from tervana_framework.core.browser_session import BrowserNotFoundError, browser_executable
from tervana_framework.core.settings import Settings

NAMES = ("BASE_URL", "HEADLESS", "BROWSER_EXECUTABLE", "SELECTOR_TIMEOUT_MS", "ACTION_TIMEOUT_MS",
         "PAGE_OBJECTS_DIR", "REPORT_DIR", "LOG_LEVEL", "SELF_HEALING_STORE")


@pytest.fixture(autouse=True)
def clean_environment(monkeypatch):
    for name in NAMES:
        monkeypatch.delenv(name, raising=False)


def test_defaults_without_any_setting():
    assert Settings.from_env() == Settings(
        base_url="", headless=True, browser_executable="", selector_timeout_ms=3000,
        action_timeout_ms=10000, page_objects_dir=Path("pages"), report_dir=Path("reports"), log_level="INFO")


@pytest.mark.parametrize("name, value, field, expected", [
    ("HEADLESS", "false", "headless", False),
    ("HEADLESS", " TRUE ", "headless", True),
    ("SELECTOR_TIMEOUT_MS", "500", "selector_timeout_ms", 500),
    ("PAGE_OBJECTS_DIR", "po", "page_objects_dir", Path("po")),
    ("LOG_LEVEL", "debug", "log_level", "DEBUG"),
    ("SELF_HEALING_STORE", " shared/memory.sqlite ", "healing_store", "shared/memory.sqlite"),
    ("SELF_HEALING_STORE", "", "healing_store", ""),
])
def test_values_from_the_environment(monkeypatch, name, value, field, expected):
    monkeypatch.setenv(name, value)
    assert getattr(Settings.from_env(), field) == expected


@pytest.mark.parametrize("name, value", [("HEADLESS", "maybe"), ("SELECTOR_TIMEOUT_MS", "3s")])
def test_a_malformed_value_names_its_variable(monkeypatch, name, value):
    monkeypatch.setenv(name, value)
    with pytest.raises(ValueError, match=name):
        Settings.from_env()


def test_chromium_comes_from_the_setting_or_the_path(monkeypatch, tmp_path, chromium_executable):
    assert browser_executable(chromium_executable) == chromium_executable
    with pytest.raises(BrowserNotFoundError, match="BROWSER_EXECUTABLE"):
        browser_executable(str(tmp_path / "nothing-here"))
    monkeypatch.setenv("PATH", str(tmp_path))
    with pytest.raises(BrowserNotFoundError, match="put 'chromium' on PATH"):
        browser_executable("")
