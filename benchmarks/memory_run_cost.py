"""What the element memory costs a whole behave run (a script, not a test; pin it to one core):

    taskset -c 2 .venv/bin/python benchmarks/memory_run_cost.py [PAIRS]

A project of 1,000 steps (20 scenarios of one page opening and 49 clicks on ten page-object
elements, every selector working) is run with self-healing on (AI_PROVIDER=local), once with
the element memory (a SQLite file kept from run to run, as in CI) and once without it
(SELF_HEALING_STORE set but empty), in interleaved pairs whose order alternates. One warm-up
pair first. Each run is timed by the CPU time of the `behave` process and everything below it
(its Playwright driver, Chromium and the renderers, all waited for when the run ends: the
children's `getrusage`), which others' load on the machine barely moves, and by wall clock.
Medians with quartiles, and the median of the pairs' ratios with their spread.
"""

import functools
import http.server
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

from spread import spread

SRC = Path(__file__).resolve().parent.parent / "src"
ELEMENTS = 10
SCENARIOS, CLICKS = 20, 49  # 20 * (1 + 49) = 1,000 steps
SITE = "<main>%s</main>" % "".join(
    f'<button id="b{i}" onclick="this.dataset.clicks = (+this.dataset.clicks || 0) + 1">Item {i}</button>'
    for i in range(ELEMENTS))
STEPS = '''\
from behave import given, when


@given("I open the shop")
def open_shop(context):
    context.element_locator.open("shop")


@when('I click "{name}"')
def click(context, name):
    context.element_locator.click(name)
'''


def project(root: Path) -> Path:
    files = {
        "features/environment.py": "from tervana_framework.stephook import *  # noqa: F401,F403\n",
        "features/steps/steps.py": STEPS,
        "pages/shop.yaml": "page: shop\nurl: /shop.html\nelements:\n"
                           + "".join(f"  item{i}: '#b{i}'\n" for i in range(ELEMENTS)),
        "features/shop.feature": "Feature: Shop\n" + "".join(
            f"  Scenario: Round {s}\n    Given I open the shop\n"
            + "".join(f'    When I click "shop.item{(s + c) % ELEMENTS}"\n' for c in range(CLICKS))
            for s in range(SCENARIOS)),
        "site/shop.html": SITE,
    }
    for name, text in files.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(text, encoding="utf-8")
    return root


class _Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder: Path) -> tuple[http.server.ThreadingHTTPServer, str]:
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(_Quiet, directory=str(folder)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"


def children_cpu() -> float:
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    return used.ru_utime + used.ru_stime


def run(root: Path, base_url: str, store: str) -> tuple[float, float]:
    """(CPU s, wall s) of one behave run."""
    env = {name: value for name, value in os.environ.items() if not name.startswith("SELF_HEALING_")}
    env.update({"PYTHONPATH": str(SRC), "SELF_HEALING_ENABLED": "true", "AI_PROVIDER": "local",
                "SELF_HEALING_STORE": store, "BASE_URL": base_url, "REPORT_DIR": str(root / "reports"),
                "SELF_HEALING_LOG_SUGGESTIONS": "false"})
    cpu, start = children_cpu(), time.perf_counter()
    result = subprocess.run([sys.executable, "-m", "behave", "--no-color", "--format", "null"], cwd=root,
                            env=env, capture_output=True, text=True)
    took, cpu = time.perf_counter() - start, children_cpu() - cpu
    if result.returncode != 0 or "1000 steps passed" not in result.stdout + result.stderr:
        raise SystemExit(f"the run failed:\n{result.stdout}{result.stderr}")
    return cpu, took


def main(pairs: int) -> None:
    with tempfile.TemporaryDirectory() as folder:
        root = project(Path(folder))
        server, base_url = serve(root / "site")
        store = str(root / ".tervana" / "healing.sqlite")
        with_memory, without = [], []
        try:
            run(root, base_url, store), run(root, base_url, "")  # warm-up: the store exists from now on
            for number in range(pairs):
                if number % 2:
                    off, on = run(root, base_url, ""), run(root, base_url, store)
                else:
                    on, off = run(root, base_url, store), run(root, base_url, "")
                with_memory.append(on)
                without.append(off)
                print(f"pair {number + 1}: with memory {on[0]:.2f} s CPU, {on[1]:.2f} s wall; "
                      f"without {off[0]:.2f} s CPU, {off[1]:.2f} s wall", flush=True)
        finally:
            server.shutdown()
            server.server_close()
    for clock, column in (("CPU", 0), ("wall", 1)):
        print(report(clock, [run[column] for run in with_memory], [run[column] for run in without]))


def report(clock: str, on: list[float], off: list[float]) -> str:
    ratios = [a / b - 1 for a, b in zip(on, off)]
    return (f"{clock}:\n"
            f"  1,000 steps, memory on   {spread(on, 's', 2)}\n"
            f"  1,000 steps, memory off  {spread(off, 's', 2)}\n"
            f"  on / off: {statistics.median(on) / statistics.median(off) - 1:+.1%} by medians; per pair "
            f"{spread([100 * r for r in ratios], '%', 1)} (min {min(ratios):+.1%}, max {max(ratios):+.1%}); "
            "target within 2%")

if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 6)
