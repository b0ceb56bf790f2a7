"""`python -m tervana_framework run`: shards and processes of real behave runs."""

import collections
import os
import subprocess
import sys

import pytest
from behave.parser import parse_file

from behave_runs import NOTE_STEPS as STEPS
from behave_runs import PACKAGE_PYTHONPATH, write_project
from tervana_framework.runner import split_behave_args

def feature(name, *scenarios):
    return f"@no_browser\nFeature: {name}\n" + "".join(scenarios)


def scenario(name, *then):
    return f"  Scenario: {name}\n    Given anoto el escenario\n" + "".join(f"    Then {step}\n" for step in then)


OUTLINE = """  Scenario Outline: cuento <n>
    Given anoto el escenario
    Examples:
      | n |
      | 1 |
      | 2 |
      | 3 |
"""
RULE = """  Rule: una regla
    Scenario: en la regla
      Given anoto el escenario
"""

PROJECT = {
    "features/environment.py": "from tervana_framework.stephook import *  # noqa: F401,F403\n",
    "features/steps/steps.py": STEPS,
    "features/a.feature": feature("A", OUTLINE, scenario("a")),
    "features/b.feature": feature("B", scenario("b1"), scenario("b2"), RULE),
    "features/c.feature": feature("C", scenario("c1"), scenario("c2")),
    "features/d.feature": feature("D", scenario("d falla", "falla")),
    "features/e.feature": feature("E", scenario("e")),
    "features/sub/f.feature": feature("F", scenario("f1"), scenario("f2")),
}


def run_shard(project, shard, processes, log):
    env = dict(os.environ, RUN_LOG=str(log), REPORT_DIR=str(project / "reports"),
               PYTHONPATH=os.pathsep.join(filter(None, [PACKAGE_PYTHONPATH, os.environ.get("PYTHONPATH")])))
    return subprocess.run([sys.executable, "-m", "tervana_framework", "run", "--shard", shard,
                           "--processes", str(processes), "--no-color", "-f", "progress"],
                          cwd=project, env=env, capture_output=True, text=True, timeout=180)


def test_shards_together_run_every_scenario_exactly_once(tmp_path):
    project = write_project(tmp_path / "project", PROJECT)
    every_scenario = collections.Counter(
        f"{path.relative_to(project).as_posix()}:{item.location.line}"
        for path in sorted(project.rglob("*.feature")) for item in parse_file(str(path)).walk_scenarios())
    assert sum(every_scenario.values()) == 13

    ran, per_shard, failed_shards = collections.Counter(), [], []
    for index in (1, 2, 3):
        log = tmp_path / f"shard{index}.log"
        result = run_shard(project, f"{index}/3", 2, log)
        locations = log.read_text(encoding="utf-8").split()
        ran.update(locations)
        per_shard.append(len(locations))
        if result.returncode != 0:
            assert "features/d.feature:3  d falla" in result.stdout, result.stdout + result.stderr
            failed_shards.append(locations)

    assert ran == every_scenario
    assert max(per_shard) - min(per_shard) <= 1, per_shard  # balanced by scenario count
    # Only the shard that ran the failing scenario fails, though its other process passed.
    assert len(failed_shards) == 1 and "features/d.feature:3" in failed_shards[0]


def test_a_shard_is_the_same_in_every_checkout(tmp_path):
    chosen = []
    for checkout in ("machine-one", "elsewhere/machine-two"):
        project = write_project(tmp_path / checkout, PROJECT)
        log = tmp_path / checkout / "run.log"
        run_shard(project, "2/3", 1, log)
        chosen.append(log.read_text(encoding="utf-8").split())
    assert chosen[0] == chosen[1] and chosen[0]


@pytest.mark.parametrize("args, options, paths", [
    (["--tags", "@smoke", "features/a.feature", "-f", "json", "-o", "out.json", "--no-color"],
     ["--tags", "@smoke", "-f", "json", "-o", "out.json", "--no-color"], ["features/a.feature"]),
    (["--tags=@x", "-fplain", "features", "-D", "env=qa", "other"],
     ["--tags=@x", "-fplain", "-D", "env=qa"], ["features", "other"]),
    (["--no-capture", "--", "-odd.feature"], ["--no-capture"], ["-odd.feature"]),
])
def test_behave_options_and_paths_are_told_apart(args, options, paths):
    assert split_behave_args(args) == (options, paths)
