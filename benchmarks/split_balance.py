"""`run --processes 8` with `--split file` against `--split scenario` (a script, not a test):

    .venv/bin/python benchmarks/split_balance.py [--rounds 5]

A project of one 16-scenario feature file and seven files of two scenarios each; every
scenario waits 0.5 s, standing for a scenario's time in the browser, so the figure is about
how the pieces are dealt, not about this machine's load. The two ways alternate, round after
round; the wall time of each whole run is reported as median and spread.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

STEPS = """
import time
from behave import step


@step("espero medio segundo")
def half_a_second(context):
    time.sleep(0.5)
"""


def scenarios(count: int) -> str:
    return "".join(f"  Scenario: s{number}\n    Given espero medio segundo\n" for number in range(count))


def write_project(root: Path) -> None:
    files = {"features/environment.py": "from tervana_framework.stephook import *  # noqa: F401,F403\n",
             "features/steps/steps.py": STEPS,
             "features/big.feature": "@no_browser\nFeature: big\n" + scenarios(16)}
    files.update({f"features/small{number}.feature": f"@no_browser\nFeature: small {number}\n" + scenarios(2)
                  for number in range(7)})
    for name, text in files.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(text, encoding="utf-8")


def timed_run(root: Path, split: str, processes: int) -> float:
    started = time.perf_counter()
    result = subprocess.run([sys.executable, "-m", "tervana_framework", "run", "--processes", str(processes),
                             "--split", split, "-f", "progress", "--no-color"],
                            cwd=root, capture_output=True, text=True,
                            env={**os.environ, "REPORT_DIR": str(root / "reports")})
    elapsed = time.perf_counter() - started
    if result.returncode != 0 or "30 scenarios passed" not in result.stdout:
        raise SystemExit(f"the run failed:\n{result.stdout}{result.stderr}")
    return elapsed


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--processes", type=int, default=8)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        write_project(root)
        times = {"file": [], "scenario": []}
        for _ in range(args.rounds):  # interleaved: both ways see the same machine
            for split in times:
                times[split].append(timed_run(root, split, args.processes))
    for split, values in times.items():
        print(f"--split {split:8}: median {statistics.median(values):5.2f} s  "
              f"(min {min(values):5.2f}, max {max(values):5.2f}, n={len(values)})")
    ratios = [by_file / by_scenario for by_file, by_scenario in zip(times["file"], times["scenario"])]
    print(f"speed-up of --split scenario: median x{statistics.median(ratios):.2f} "
          f"(min x{min(ratios):.2f}, max x{max(ratios):.2f}), {args.processes} processes")


if __name__ == "__main__":
    main()
