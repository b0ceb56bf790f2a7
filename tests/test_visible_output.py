"""What a behave user sees without configuring anything: the report's path at the end of every
run, and a failing scenario's captured log holding its steps' records. Real behave runs."""

import pytest

from behave_runs import run_behave, write_project

STEPS = """
import logging
from behave import step


@step("anoto en el log y fallo")
def log_and_fail(context):
    logging.getLogger("proyecto").warning("linea del paso")
    context.logger.warning("linea del framework")
    assert False, "falla a propósito"
"""


@pytest.fixture
def failing_project(tmp_path):
    return write_project(tmp_path, {
        "features/environment.py": "from tervana_framework.stephook import *  # noqa: F401,F403\n",
        "features/steps/steps.py": STEPS,
        "features/f.feature": "@no_browser\nFeature: F\n  Scenario: S\n    Given anoto en el log y fallo\n",
    })


@pytest.mark.parametrize("capture", [(), ("--no-capture",), ("--no-capture-log",), ("--capture-hooks",)])
def test_the_report_path_ends_every_run(capture, failing_project):
    result = run_behave(failing_project, {"REPORT_DIR": str(failing_project / "reports")}, args=capture)
    assert result.returncode == 1
    assert result.stdout.count(f"Self-healing report: {failing_project / 'reports'}") == 1, result.output


def test_a_failing_scenario_shows_its_steps_log_records_with_hooks_captured(failing_project):
    result = run_behave(failing_project, {"REPORT_DIR": str(failing_project / "reports")})
    captured = result.stdout.split("CAPTURED LOG: scenario\n", 1)[1].split("----", 1)[0]
    assert "LOG_WARNING:proyecto: linea del paso" in captured, result.output
    assert "LOG_WARNING:tervana_framework: linea del framework" in captured
    assert "linea del paso" not in result.stderr
