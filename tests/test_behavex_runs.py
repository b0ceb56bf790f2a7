"""behavex, the parallel runner behave users reach for, runs the framework's hooks unchanged;
`report merge` makes one report of its processes' reports. Real behavex runs."""

import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

from behave_runs import PACKAGE_PYTHONPATH, write_project

pytest.importorskip("behavex")

STEPS = """
from behave import step


@step("paso {word}")
def a_step(context, word):
    assert word != "malo"
"""


# Under the sanitizers behavex's own processes start without their runtime in front.
pytestmark = pytest.mark.skipif("TERVANA_SANITIZER_RUNTIME" in os.environ,
                                reason="behavex starts its processes without the sanitizer runtime")


@pytest.fixture
def short_path():
    """behavex points TEMP at its output folder, where multiprocessing then makes its sockets,
    and a socket's path has at most 107 bytes: pytest's folders under xdist are too deep."""
    with tempfile.TemporaryDirectory(prefix="bx-") as folder:
        yield Path(folder)


@pytest.mark.parametrize("scheme", ["feature", "scenario"])
def test_behavex_runs_the_hooks_and_report_merge_combines_its_processes(scheme, short_path):
    project = write_project(short_path, {
        "features/environment.py": "from tervana_framework.stephook import *  # noqa: F401,F403\n",
        "features/steps/steps.py": STEPS,
        "features/a.feature": "@no_browser\nFeature: A\n  Scenario: a1\n    Given paso 1\n"
                              "  Scenario: a2\n    Given paso 2\n",
        "features/b.feature": "@no_browser\nFeature: B\n  Scenario: b1\n    Given paso malo\n",
    })
    env = dict(os.environ, REPORT_DIR=str(project / "reports"),
               PYTHONPATH=os.pathsep.join(filter(None, [PACKAGE_PYTHONPATH, os.environ.get("PYTHONPATH")])))
    behavex = Path(sys.executable).with_name("behavex")
    run = subprocess.run([str(behavex), "--parallel-processes", "2", "--parallel-scheme", scheme],
                         cwd=project, env=env, capture_output=True, text=True, timeout=180)
    assert run.returncode == 1, run.stdout + run.stderr
    assert "2 scenarios passed, 1 failed, 0 skipped" in run.stdout
    run_reports = sorted((project / "reports").glob("healing_report-*.json"))
    assert len(run_reports) == (2 if scheme == "feature" else 3)  # one per behave process behavex started

    merge = subprocess.run([sys.executable, "-m", "tervana_framework", "report", "merge", "reports",
                            "--out", "merged"], cwd=project, env=env, capture_output=True, text=True, timeout=60)
    assert merge.returncode == 0, merge.stderr
    merged = json.loads((project / "merged" / "healing_report.json").read_text(encoding="utf-8"))
    assert sorted(run["run_id"] for run in merged["runs"]) == sorted(
        json.loads(path.read_text(encoding="utf-8"))["runs"][0]["run_id"] for path in run_reports)
