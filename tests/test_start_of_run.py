"""What a user meets at the start of a behave run: a run that cannot succeed stops in before_all
with one line saying why; one that can go on warns once."""

import json
import logging
import re
import subprocess
import sys

import pytest

from behave_runs import PACKAGE_PYTHONPATH, run_behave, write_project
from tervana_framework.core.selfmend import SelfHealingManager
from tervana_framework.core.running.start_checks import check_ai_provider

ENVIRONMENT_PY = "from tervana_framework.stephook import *  # noqa: F401,F403\n"

STEPS_PY = '''\
import json

from behave import then, when


@then("I show what the run read")
def show(context):
    healer = context.healer
    print("READ " + json.dumps({
        "selector_timeout_ms": context.settings.selector_timeout_ms,
        "action_timeout_ms": context.settings.action_timeout_ms,
        "headless": context.settings.headless,
        "max_html_length": healer.max_html_length, "enabled": healer.enabled,
        "provider": type(healer._provider).__name__}))


@when('I open "{page}" and click "{element}"')
def open_and_click(context, page, element):
    context.element_locator.open(page)
    context.element_locator.click(element)
'''

NO_BROWSER_FEATURE = """\
Feature: Start
  @no_browser
  Scenario: What was read
    Then I show what the run read
"""


def project(root, files=None, feature=NO_BROWSER_FEATURE):
    return write_project(root, {"features/environment.py": ENVIRONMENT_PY, "features/steps/steps.py": STEPS_PY,
                                "features/start.feature": feature, **(files or {})})


def hook_error(result) -> str:
    lines = [line for line in result.stdout.splitlines() if line.startswith("HOOK-ERROR in before_all: ")]
    assert len(lines) == 1, result.output
    return lines[0]


def assert_stopped_before_the_first_scenario(result, scenarios=1):
    assert result.returncode == 1, result.output
    assert f"0 scenarios passed, 0 failed, 0 skipped, {scenarios} untested" in result.stdout
    assert "READ " not in result.output


# Variable, value, where it is given, what the message says is allowed.
BAD_SETTINGS = [
    ("SELECTOR_TIMEOUT_MS", "0", "env", "a whole number of milliseconds from 1 to 3600000"),
    ("SELECTOR_TIMEOUT_MS", "-5", ".env", "a whole number of milliseconds from 1 to 3600000"),
    ("ACTION_TIMEOUT_MS", "10s", "env", "a whole number of milliseconds from 1 to 3600000"),
    ("SELF_HEALING_MAX_RETRIES", "abc", "env", "a whole number from 0 to 10"),
    ("SELF_HEALING_MAX_RETRIES", "-1", "env", "a whole number from 0 to 10"),
    ("SELF_HEALING_MAX_RETRIES", "99999", "-D", "a whole number from 0 to 10"),
    ("SELF_HEALING_MAX_HTML_LENGTH", "abc", ".env", "a whole number of characters of at least 1"),
    ("SELF_HEALING_CONFIDENCE_THRESHOLD", "high", "-D", "a number from 0 to 1"),
    ("HEADLESS", "maybe", "env", "true or false"),
    ("LOG_LEVEL", "loud", "env", "one of CRITICAL, FATAL, ERROR, WARN, WARNING, INFO, DEBUG, NOTSET"),
    ("BASE_URL", "localhost:8000", "env", "an absolute URL such as http://localhost:8000"),
]


def _round(row) -> int:
    """Rows go into as few runs as can hold them: one value per variable and run."""
    return [other[0] for other in BAD_SETTINGS[:BAD_SETTINGS.index(row)]].count(row[0])


@pytest.fixture(scope="module")
def bad_settings_runs(tmp_path_factory):
    runs = {}

    def run(number):
        if number not in runs:
            rows = [row for row in BAD_SETTINGS if _round(row) == number]
            env = {name: value for name, value, where, _ in rows if where == "env"}
            dotenv = "".join(f"{name}={value}\n" for name, value, where, _ in rows if where == ".env")
            args = [arg for name, value, where, _ in rows if where == "-D" for arg in ("-D", f"{name}={value}")]
            root = project(tmp_path_factory.mktemp(f"bad{number}"), {".env": dotenv})
            runs[number] = run_behave(root, env, args=args)
        return runs[number]
    return run


@pytest.mark.parametrize("row", BAD_SETTINGS, ids=[f"{row[0]}={row[1]}" for row in BAD_SETTINGS])
def test_a_bad_setting_stops_the_run_naming_variable_value_and_what_is_allowed(bad_settings_runs, row):
    name, value, _, allowed = row
    result = bad_settings_runs(_round(row))
    assert_stopped_before_the_first_scenario(result)
    line = hook_error(result)
    assert line.startswith("HOOK-ERROR in before_all: SettingsError: ")
    assert f"{name} is {value!r} but must be {allowed}" in line.split(": ", 2)[2].split("; ")


@pytest.fixture(scope="module")
def good_run(tmp_path_factory):
    root = project(tmp_path_factory.mktemp("good"), {
        ".env": "SELECTOR_TIMEOUT_MS=111\nACTION_TIMEOUT_MS=111\nSELF_HEALING_MAX_HTML_LENGTH=111\n"
                "GEOLOCATION_ENABLED=1\n"})
    return run_behave(root, {"ACTION_TIMEOUT_MS": "222", "SELF_HEALING_MAX_HTML_LENGTH": "222", "HEADLESS": "on",
                             "SELF_HEALING_LOG_SUGGESTIONS": "enabled", "REPORT_DIR": str(root / "out")},
                      args=["--no-capture", "-D", "SELF_HEALING_MAX_HTML_LENGTH=333", "-D", "SELF_HEALING_ENABLED=true",
                            "-D", "AI_PROVIDER=local", "-D", "SELF_HEALING_AUTO_UPDATE_POM=yes",
                            "-D", "base_url=http://x"])


def test_user_data_comes_first_then_the_environment_then_dotenv(good_run):
    assert good_run.returncode == 0, good_run.output
    (line,) = [line for line in good_run.stdout.splitlines() if line.startswith("READ ")]
    assert json.loads(line[5:]) == {"selector_timeout_ms": 111, "action_timeout_ms": 222, "headless": True,
                                    "max_html_length": 333, "enabled": True, "provider": "LocalProvider"}


@pytest.mark.parametrize("warning", [
    "HEADLESS is 'on': read as true; write true or false",
    "SELF_HEALING_LOG_SUGGESTIONS is 'enabled': read as false; only the word true turns it on",
    "SELF_HEALING_AUTO_UPDATE_POM is 'yes': read as false; only the word true turns it on",
    "GEOLOCATION_ENABLED is '1': read as false; only the word true turns it on",
    "-D base_url is ignored: settings are written in upper case (BASE_URL)",
])
def test_a_loose_value_is_warned_about_once_before_the_first_feature(good_run, warning):
    log = good_run.stderr
    assert log.count(f"LOG_WARNING:tervana_framework: {warning}\n") == 1, log
    assert log.index(warning) < log.index("LOG_INFO:tervana_framework: Feature: Start")


NOT_UTF8 = b"GREETING=hola\nNAME=Jos\xe9\n"  # Latin-1, not UTF-8


def test_a_dotenv_that_is_not_utf8_stops_the_run_naming_it(tmp_path):
    root = project(tmp_path)
    (root / ".env").write_bytes(NOT_UTF8)
    result = run_behave(root)
    assert_stopped_before_the_first_scenario(result)
    assert hook_error(result) == ("HOOK-ERROR in before_all: UnicodeDecodeError: 'utf-8' codec can't decode byte 0xe9 "
                                  f"in position 22: invalid continuation byte in {root / '.env'}, which must be UTF-8 text")


@pytest.mark.parametrize("command, status", [(["memory", "list"], 2),
                                             (["run", "--processes", "2", "--split", "scenario"], 1)])
def test_the_commands_name_a_dotenv_that_is_not_utf8(tmp_path, command, status):
    root = project(tmp_path, feature=TWO_BROWSER_SCENARIOS)
    (root / ".env").write_bytes(NOT_UTF8)
    result = subprocess.run([sys.executable, "-m", "tervana_framework", *command], cwd=root, capture_output=True,
                            text=True, env={"PYTHONPATH": PACKAGE_PYTHONPATH, "PATH": ""}, timeout=120)
    assert result.returncode == status and "Traceback" not in result.stdout, result.stdout
    assert result.stderr == f"error: {root / '.env'} must be UTF-8 text (invalid continuation byte at byte 22)\n"


def test_a_dotenv_folder_is_warned_about_and_the_run_goes_on(tmp_path):
    root = project(tmp_path)
    (root / ".env").mkdir()
    result = run_behave(root)
    assert result.returncode == 0, result.output
    assert result.stderr.count(f"{root / '.env'} is not a file, so no settings are read from it\n") == 1, result.output


SITE_PAGE = "page: home\nurl: /home.html\nelements:\n  gone: '#gone'\n"
TWO_BROWSER_SCENARIOS = """\
Feature: Start
  Scenario: First
    When I open "home" and click "gone"

  Scenario: Second
    When I open "home" and click "gone"
"""


@pytest.mark.parametrize("files, env, message", [
    ({"features/.keep": ""}, {"PAGE_OBJECTS_DIR": "pagse", "REPORT_DIR": "{root}/features/.keep/reports"},
     "SettingsError: PAGE_OBJECTS_DIR is 'pagse' but must be an existing folder (none there: {root}/pagse); "
     "REPORT_DIR is '{root}/features/.keep/reports' but must be a folder this run can write to "
     "(Not a directory: {root}/features/.keep/reports)"),
    ({"pages/home.yaml": "page: home\nelements:\n  gone: '#gone\n"}, {},
     "PageObjectError: pages/home.yaml, line 4: not valid YAML (found unexpected end of stream, "
     "while scanning a quoted scalar from line 3)"),
    ({"pages/home.yaml": SITE_PAGE}, {"BROWSER_EXECUTABLE": "{root}/no-chromium"},
     "BrowserNotFoundError: BROWSER_EXECUTABLE points to '{root}/no-chromium', which is not a file"),
], ids=["folders", "page-object-file", "browser"])
def test_what_the_run_cannot_start_without_stops_it_once(tmp_path, files, env, message):
    root = project(tmp_path, files, feature=TWO_BROWSER_SCENARIOS)
    result = run_behave(root, {name: value.format(root=root) for name, value in env.items()})
    assert_stopped_before_the_first_scenario(result, scenarios=2)
    assert hook_error(result) == "HOOK-ERROR in before_all: " + message.format(root=root)


def test_without_a_provider_healing_is_off_with_one_warning_before_the_first_scenario(tmp_path):
    root = project(tmp_path, {"pages/home.yaml": SITE_PAGE, "site/home.html": "<button id='here'>OK</button>"},
                   feature=TWO_BROWSER_SCENARIOS)
    result = run_behave(root, {"SELF_HEALING_ENABLED": "true", "AI_PROVIDER": "nonsense", "SELECTOR_TIMEOUT_MS": "200",
                               "BASE_URL": (root / "site").as_uri(), "REPORT_DIR": str(root / "out")},
                        args=["--no-capture-log"])  # log lines on the console, in order
    assert result.returncode == 1
    warning = "LOG_WARNING:tervana_framework: Self-healing is off: no AI provider: Unknown AI_PROVIDER 'nonsense'"
    assert result.stderr.count(warning) == 1
    assert result.stderr.index(warning) < result.stderr.index("Feature: Start")
    assert len(re.findall(r"'home.gone' not found with selector '#gone' within 200 ms, and self-healing is off",
                          result.stdout)) == 2
    assert "No se pudo inicializar" not in result.output
    assert "0 scenarios passed, 2 failed" in result.stdout


@pytest.mark.parametrize("env, reason", [
    ({"AI_PROVIDER": "watson"}, "Unknown AI_PROVIDER 'watson'"),
    ({"AI_PROVIDER": "gemini"}, "GEMINI_API_KEY"),
    ({"AI_PROVIDER": "openai", "OPENAI_API_KEY": "sk-test"}, "pip install openai"),
    ({"AI_PROVIDER": "openai", "OPENAI_API_KEY": "sk-test", "OPENAI_BASE_URL": "http://127.0.0.1:99999"},
     "OPENAI_BASE_URL is not a usable URL"),
], ids=["unknown-name", "missing-key", "missing-library", "malformed-address"])
def test_a_provider_that_cannot_be_set_up_turns_healing_off_with_one_warning(monkeypatch, caplog, env, reason):
    monkeypatch.setenv("SELF_HEALING_ENABLED", "true")
    monkeypatch.delenv("GEMINI_API_KEY", raising=False)
    monkeypatch.delenv("OPENAI_BASE_URL", raising=False)
    if reason.startswith("pip install"):
        monkeypatch.setitem(sys.modules, "openai", None)  # as if it were not installed
    for name, value in env.items():
        monkeypatch.setenv(name, value)
    healer = SelfHealingManager()
    with caplog.at_level(logging.WARNING, logger="tervana_framework"):
        check_ai_provider(healer, logging.getLogger("tervana_framework"))
    assert healer.enabled is False and healer._provider is None
    (record,) = caplog.records
    assert record.getMessage().startswith("Self-healing is off: no AI provider: ") and reason in record.getMessage()


def test_a_provider_that_can_be_set_up_is_made_once_at_the_start(monkeypatch, caplog):
    monkeypatch.setenv("SELF_HEALING_ENABLED", "true")
    monkeypatch.setenv("AI_PROVIDER", "local")
    healer = SelfHealingManager()
    with caplog.at_level(logging.WARNING):
        check_ai_provider(healer, logging.getLogger("tervana_framework"))
    provider = healer._provider
    assert healer.enabled is True and type(provider).__name__ == "LocalProvider"
    assert healer._get_provider() is provider and caplog.records == []
