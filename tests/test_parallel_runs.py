"""`run --processes P`: one run, one result; `--split scenario`; stops like behave's. Real
runner and behave processes, real signals."""

import json
import os
import re
import select
import signal
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

from behave_runs import NOTE_STEPS, PACKAGE_PYTHONPATH, write_project
from tervana_framework.run_units import deal, scenario_units

STEPS = NOTE_STEPS + """
import time


@step("espero mucho")
def wait_long(context):
    note(context)
    time.sleep(60)
"""

ENVIRONMENT = "from tervana_framework.stephook import *  # noqa: F401,F403\n"


def scenarios(prefix, count, then=""):
    return "".join(f"  Scenario: {prefix}{number}\n    Given anoto el escenario\n{then}" for number in range(count))


def runner(project, *args, **popen):
    env = dict(os.environ, RUN_LOG=str(project / "run.log"), REPORT_DIR=str(project / "reports"),
               PYTHONPATH=os.pathsep.join(filter(None, [PACKAGE_PYTHONPATH, os.environ.get("PYTHONPATH")])))
    command = [sys.executable, "-m", "tervana_framework", "run", *args, "--no-color"]
    if popen:
        return subprocess.Popen(command, cwd=project, env=env, **popen)
    return subprocess.run(command, cwd=project, env=env, capture_output=True, text=True, timeout=180)


def test_four_processes_give_one_summary_and_one_merged_report(tmp_path):
    project = write_project(tmp_path, {
        "features/environment.py": ENVIRONMENT, "features/steps/steps.py": STEPS,
        **{f"features/{name}.feature": f"@no_browser\nFeature: {name}\n" + scenarios(name, 2) for name in "abc"},
        "features/d.feature": "@no_browser\nFeature: d\n" + scenarios("d", 1, "    Then falla\n"),
    })
    result = runner(project, "--processes", "4", "-f", "progress")
    assert result.returncode == 1, result.stdout + result.stderr
    out = result.stdout
    assert {line[:4] for line in out.splitlines() if re.match(r"\[\d\] ", line)} == {"[1] ", "[2] ", "[3] ", "[4] "}
    together = out.split("==> 4 behave processes, together:\n")[1]
    assert "Failing scenarios:\n  features/d.feature:3  d0\n" in together
    assert "3 features passed, 1 failed, 0 skipped\n6 scenarios passed, 1 failed, 0 skipped\n" in together
    assert "7 steps passed, 1 failed, 0 skipped" in together
    path = re.fullmatch(r"Self-healing report: (\S+)", together.strip().splitlines()[-1])[1]
    run_folder = os.path.dirname(path)
    assert os.path.dirname(run_folder) == str(project / "reports")
    with open(os.path.join(run_folder, "healing_report.json"), encoding="utf-8") as merged_file:
        merged = json.load(merged_file)
    latest = json.loads((project / "reports" / "healing_report.json").read_text(encoding="utf-8"))
    assert len(merged["runs"]) == 4 and latest["runs"] == merged["runs"]
    for number in range(1, 5):  # each process's own report beside the merged one
        assert any(name.startswith("healing_report-") for name in os.listdir(f"{run_folder}/process-{number}"))


OUTLINE = """  Scenario Outline: tabla <n>
    Given anoto el escenario
    Examples: primera
      | n |
      | 1 |
      | 2 |
    Examples: segunda
      | n |
      | 3 |
      | 4 |
"""


@pytest.fixture
def sixteen_scenarios(tmp_path):
    return write_project(tmp_path / "project", {
        "features/environment.py": ENVIRONMENT, "features/steps/steps.py": STEPS,
        "features/big.feature": "@no_browser\nFeature: big\n" + scenarios("s", 12) + OUTLINE,
    })


def test_split_by_scenario_balances_one_file_over_8_processes_and_over_8_shards(sixteen_scenarios, monkeypatch):
    project = sixteen_scenarios
    tables = [["features/big.feature:31", "features/big.feature:32"],
              ["features/big.feature:35", "features/big.feature:36"]]
    result = runner(project, "--processes", "8", "--split", "scenario", "-f", "progress")
    assert result.returncode == 0, result.stdout + result.stderr
    assert "16 scenarios passed, 0 failed, 0 skipped" in result.stdout.split("together:")[1]
    assert len(set((project / "run.log").read_text().split())) == 16

    (project / "run.log").unlink()
    with ThreadPoolExecutor(8) as pool:
        results = list(pool.map(lambda index: runner(project, "--shard", f"{index}/8", "--split", "scenario"),
                                range(1, 9)))
    assert all(result.returncode == 0 for result in results), [result.stdout for result in results]
    ran = (project / "run.log").read_text().split()
    assert sorted(ran) == sorted(set(ran)) and len(ran) == 16  # every scenario once
    assert all("2 scenarios passed, 0 failed, 14 skipped" in result.stdout for result in results)
    monkeypatch.chdir(project)
    units = deal(scenario_units(["features/big.feature"]), 8)  # relative paths: the same on every machine
    assert [sum(unit.weight for unit in part) for part in units] == [2] * 8
    dealt_tables = [unit.locations for part in units for unit in part if len(unit.lines) > 1]
    assert sorted(dealt_tables) == tables  # each Examples table whole, in one part


@pytest.mark.parametrize("stop, status", [(signal.SIGINT, 130), (signal.SIGTERM, 143)])
@pytest.mark.parametrize("processes", [1, 2])
def test_a_stopped_run_lets_its_processes_write_their_reports(stop, status, processes, tmp_path):
    project = write_project(tmp_path, {
        "features/environment.py": ENVIRONMENT, "features/steps/steps.py": STEPS,
        "features/slow.feature": "@no_browser\nFeature: slow\n"
                                 "  Scenario: uno\n    Given espero mucho\n  Scenario: dos\n    Given espero mucho\n",
    })
    with runner(project, "--processes", str(processes), "--split", "scenario", "-f", "plain",
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT) as run:
        log = project / "run.log"
        deadline = time.monotonic() + 60
        while len(log.read_text().split() if log.exists() else []) < processes and time.monotonic() < deadline:
            time.sleep(0.05)
        shown_while_running = ""
        while "Scenario: " not in shown_while_running and select.select([run.stdout], [], [], 10)[0]:
            chunk = os.read(run.stdout.fileno(), 1 << 16).decode()
            if not chunk:
                break  # the run ended
            shown_while_running += chunk
        assert "Scenario: " in shown_while_running  # the lines come as the processes write them
        run.send_signal(stop)
        output = shown_while_running + run.stdout.read().decode()
        assert run.wait(timeout=60) == status, output
    assert "Traceback" not in output
    reports = list((project / "reports").rglob("healing_report-*.json"))
    assert len(reports) == processes, output
    if processes > 1:
        assert "0 scenarios passed, 0 failed, 2 error, 0 skipped" in output.split("together:")[1], output
        assert "Self-healing report: " in output.split("together:")[1]


def test_a_folder_without_feature_files_is_an_error(tmp_path):
    (tmp_path / "features").mkdir()
    result = runner(tmp_path)
    assert result.returncode == 1
    assert "No feature files in 'features'" in result.stderr
