"""The report of real behave runs healing with the local provider in headless Chromium:
write-back of passed healings, the healing lines in behave's output and JUnit XML, failure
screenshots and traces, the strict mode, and parallel runs in one folder."""

import json
import os
import subprocess
import sys
import zipfile
from pathlib import Path
from xml.etree import ElementTree

import pytest

from behave_runs import PACKAGE_PYTHONPATH, run_behave, write_project

LOGIN_YAML = """\
# The shop's login page.
page: login
elements:
  username: "#user-old"      # renamed by the site
  # The button was renamed by the site too.
  login_button: "#btn-login"
  welcome: "#welcome"
  gone: "#carrusel-de-ofertas"
"""

FEATURE = """\
Feature: Login

  Scenario: I log in
    Given the login form
    When I click "login.login_button"
    Then "login.welcome" says "Hola"

  Scenario: I type and fail on purpose
    Given the login form
    When I type "ana" into "login.username"
    Then the scenario fails on purpose

  Scenario: A soft check fails
    Given the login form
    Then a soft check fails

  Scenario: The element is gone
    Given the login form
    Then I wait for "login.gone"
"""

STEPS = '''\
from behave import given, then, when

FORM = """
<form onsubmit="return false">
  <label for="username">Usuario</label> <input id="username" name="username">
  <button id="login-submit" type="button"
          onclick="document.querySelector('#welcome').textContent = 'Hola'">Iniciar sesión</button>
  <p id="welcome"></p>
</form>
"""


@given("the login form")
def login_form(context):
    context.page.set_content(FORM)


@when('I click "{element}"')
def click(context, element):
    context.element_locator.click(element)


@when('I type "{value}" into "{element}"')
def type_into(context, value, element):
    context.element_locator.fill(element, value)


@then('"{element}" says "{text}"')
def says(context, element, text):
    assert context.element_locator.text(element) == text


@then("the scenario fails on purpose")
def fail(context):
    assert False, "failing on purpose"


@then("a soft check fails")
def soft_fail(context):
    context.soft_assert(False, "soft check failed")


@then('I wait for "{element}"')
def wait_for(context, element):
    context.element_locator.wait_for(element)
'''

SETTINGS = {"SELF_HEALING_ENABLED": "true", "AI_PROVIDER": "local", "SELECTOR_TIMEOUT_MS": "1000",
            "LOG_LEVEL": "WARNING", "REPORT_DIR": "reports"}


def make_project(root: Path) -> Path:
    return write_project(root, {"features/environment.py": "from tervana_framework.stephook import *  # noqa\n",
                                "features/steps/steps.py": STEPS, "features/login.feature": FEATURE,
                                "pages/login.yaml": LOGIN_YAML})


def run_reports(project: Path) -> list[dict]:
    return [json.loads(path.read_text(encoding="utf-8"))
            for path in sorted((project / "reports").glob("healing_report-*.json"))]


@pytest.fixture(scope="module")
def full_run(tmp_path_factory):
    project = make_project(tmp_path_factory.mktemp("report_run"))
    result = run_behave(project, {**SETTINGS, "SELF_HEALING_AUTO_UPDATE_POM": "true", "SCREENSHOT_ON_FAILURE": "true",
                                  "TRACE_ON_FAILURE": "true"}, args=["--junit", "--junit-directory", "junit"])
    (report,) = run_reports(project)
    return project, result, report


def test_every_attempt_is_reported_with_file_key_and_scenario_result(full_run):
    project, result, report = full_run
    assert result.returncode != 0, result.output  # three scenarios fail on purpose
    rows = {(a["page_object_file"], a["page_object_key"]): (a["outcome"], a["healed_selector"], a["scenario_passed"])
            for a in report["attempts"]}
    assert rows == {("pages/login.yaml", "login_button"): ("healed", "#login-submit", True),
                    ("pages/login.yaml", "username"): ("healed", "#username", False),
                    ("pages/login.yaml", "gone"): ("no_suggestion", None, False)}, result.output
    assert report["totals"]["attempts"] == 3 and report["totals"]["healed"] == 2
    for attempt in report["attempts"]:  # a picture of each healed element, beside the report
        picture = attempt["screenshot"]
        assert bool(picture) == (attempt["outcome"] == "healed")
        assert not picture or (project / "reports" / picture).read_bytes().startswith(b"\x89PNG")


def test_a_healing_in_a_scenario_its_soft_assertions_fail_counts_as_failed(tmp_path):
    project = make_project(tmp_path)
    (project / "features" / "login.feature").write_text(
        'Feature: Login\n\n  Scenario: Heal, then a soft check fails\n    Given the login form\n'
        '    When I click "login.login_button"\n    Then a soft check fails\n', encoding="utf-8")
    result = run_behave(project, {**SETTINGS, "SELF_HEALING_AUTO_UPDATE_POM": "true"})
    assert result.returncode != 0, result.output
    (report,) = run_reports(project)
    assert [(a["page_object_key"], a["scenario_passed"]) for a in report["attempts"]] == [("login_button", False)]
    assert report["page_objects"]["changes"] == []  # nothing written back from a failed scenario


def test_only_the_passed_healing_is_written_back_and_comments_stay(full_run):
    project, result, report = full_run
    assert (project / "pages" / "login.yaml").read_text(encoding="utf-8") == \
        LOGIN_YAML.replace('"#btn-login"', '"#login-submit"')
    assert [(c["key"], c["status"]) for c in report["page_objects"]["changes"]] == [("login_button", "written")]
    assert '+  login_button: "#login-submit"' in report["page_objects"]["patch"]
    patch_file = project / "reports" / report["page_objects"]["patch_file"]
    assert patch_file.read_text(encoding="utf-8") == report["page_objects"]["patch"]


def test_a_second_run_finds_no_broken_selector_and_strict_mode_lets_it_pass(full_run):
    project, _, _ = full_run
    result = run_behave(project, {**SETTINGS, "SELF_HEALING_FAIL_ON_HEAL": "true"}, args=["-n", "I log in"])
    assert result.returncode == 0, result.output
    latest = json.loads((project / "reports" / "healing_report.json").read_text(encoding="utf-8"))
    assert latest["attempts"] == [] and latest["strict"] == {"fail_on_heal": True, "needed_healing": 0}


def test_each_healing_is_a_line_of_its_step_in_the_output_and_in_junit(full_run):
    project, result, _ = full_run
    # A failed scenario shows its captured output, the healing line with it.
    assert "Self-healing: pages/login.yaml -> username: '#user-old' healed to '#username' (page)" in result.output
    outputs = {case.get("name"): case.findtext("system-out") or ""
               for path in (project / "junit").glob("*.xml") for case in ElementTree.parse(path).iter("testcase")}
    assert "Self-healing: pages/login.yaml -> login_button: '#btn-login' healed to '#login-submit' (page)" \
        in outputs["I log in"]
    assert "Self-healing: pages/login.yaml -> gone: '#carrusel-de-ofertas' found nothing" in outputs["The element is gone"]


def test_the_formatter_shows_the_lines_of_passed_steps(tmp_path):
    project = make_project(tmp_path)
    result = run_behave(project, SETTINGS, args=["-n", "I log in", "-f", "plain", "-f",
                                                 "tervana_framework.core.reporting.healing_lines:HealingLinesFormatter"])
    assert result.returncode == 0, result.output
    lines = result.stdout.splitlines()
    where = lines.index("      Self-healing: pages/login.yaml -> login_button: '#btn-login' healed to "
                        "'#login-submit' (page)")
    assert 'When I click "login.login_button" ... passed' in lines[where - 1]


def test_failed_scenarios_keep_a_screenshot_and_a_trace_named_after_them(full_run, page):
    project, _, report = full_run
    failures = {f["scenario"]: f for f in report["failures"]}
    assert set(failures) == {"I type and fail on purpose", "A soft check fails", "The element is gone"}
    run_id = report["runs"][0]["run_id"]
    assert failures["A soft check fails"]["screenshot"] == f"{run_id}/failures/a-soft-check-fails.png"
    for failure in failures.values():
        assert (project / "reports" / failure["screenshot"]).read_bytes().startswith(b"\x89PNG")
        assert failure["trace"].endswith(".zip")
        with zipfile.ZipFile(project / "reports" / failure["trace"]) as trace:
            assert any(name.endswith(".trace") for name in trace.namelist())
    # The passed scenario's trace was dropped.
    assert len(list((project / "reports" / run_id / "traces").iterdir())) == len(failures)
    page.goto((project / "reports" / f"healing_report-{run_id}.html").as_uri())
    links = page.locator("#failures a").evaluate_all("links => links.map(a => a.href)")
    assert len(links) == 6 and all(Path(link.removeprefix("file://")).is_file() for link in links)


def test_strict_mode_fails_a_run_that_needed_healing(tmp_path):
    project = make_project(tmp_path)
    result = run_behave(project, {**SETTINGS, "SELF_HEALING_FAIL_ON_HEAL": "true"}, args=["-n", "I log in"])
    assert result.returncode != 0
    assert "1 scenario passed, 0 failed" in result.output
    assert "SELF_HEALING_FAIL_ON_HEAL is on and 1 healing attempt(s) were needed" in result.output
    assert "pages/login.yaml -> login_button: '#btn-login' (healed) in step 'I click \"login.login_button\"'" \
        in result.output
    (report,) = run_reports(project)
    assert report["strict"] == {"fail_on_heal": True, "needed_healing": 1}


def test_parallel_runs_in_one_folder_keep_their_own_reports(tmp_path):
    project = make_project(tmp_path)
    env = {**SETTINGS, "SELF_HEALING_AUTO_UPDATE_POM": "true", "PYTHONPATH": PACKAGE_PYTHONPATH}
    runs = [subprocess.Popen([sys.executable, "-m", "behave", "--no-color", "-n", "I log in"], cwd=project,
                             env={**os.environ, **env}, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True) for _ in range(2)]
    outputs = [run.communicate(timeout=180)[0] for run in runs]
    assert [run.returncode for run in runs] == [0, 0], outputs
    reports = run_reports(project)
    assert len({r["runs"][0]["run_id"] for r in reports}) == 2
    assert [r["totals"]["attempts"] for r in reports] == [1, 1]
    latest = json.loads((project / "reports" / "healing_report.json").read_text(encoding="utf-8"))
    assert latest in reports
    # Both healed the file's old selector; the one that came second under the lock found it written.
    assert sorted(r["page_objects"]["changes"][0]["status"] for r in reports) == ["unchanged", "written"]
    assert (project / "pages" / "login.yaml").read_text(encoding="utf-8") == \
        LOGIN_YAML.replace('"#btn-login"', '"#login-submit"')
