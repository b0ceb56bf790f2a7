"""How fast the element memory is, against the behaviour before its scans returned one JSON
string and fingerprints were read with the look-up (a script, not a test):

    taskset -c 2 .venv/bin/python benchmarks/memory_speed.py [--rounds 40] [--before COMMIT]

In headless Chromium on a page of 300 controls (150 rows, a field and a button each):
- memory heal: `from_memory` for a button whose test id a release renamed, the step naming its
  row; against the path of COMMIT (its scan, its second scan for selectors, its examination);
- first locate: `locate` of a found element without memory, with memory recording its
  fingerprint, and with memory as COMMIT recorded it (`locator.first.evaluate`); and a later
  locate with memory, its fingerprint recorded (what every other step of a run costs).
Every variant runs once per round, in turn, on the same page; each is timed by wall clock and by
the CPU time of this thread plus the driver and browser processes (`process_clock`), which
others' load on the machine barely moves. Printed for each clock are the median and the spread
(lowest, quartiles, highest) in ms, and the median of the per-round differences.
"""

import argparse
import importlib.util
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

from playwright.sync_api import sync_playwright

from tervana_framework.core.healing.element_locator import ElementLocator
from tervana_framework.core.element_memory import ElementMemory
from tervana_framework.core.element_memory.fingerprint import found_and_described
from tervana_framework.core.healing.heal_guard import refusal
from tervana_framework.core.healing.healing_sources import HealRequest, from_memory
from tervana_framework.core.healing.page_objects import PageObject, PageObjects
from tervana_framework.core.selfmend import SelfHealingManager

from process_clock import measure

ROW = ('<tr><td>Item {i}</td><td><label for="qty{i}">Quantity</label><input id="qty{i}" name="qty{i}"></td>'
       '<td><button class="btn del" data-testid="{verb}-{i}">Delete</button></td></tr>')
BEFORE = f"<form id='cart'><table>{''.join(ROW.format(i=i, verb='delete') for i in range(150))}</table></form>"
AFTER = BEFORE.replace('data-testid="delete-', 'data-testid="remove-')
SELECTOR = "[data-testid='delete-75']"
PAGES = PageObjects({"cart": PageObject("cart", elements={"delete": SELECTOR})})
STEP = 'When I delete "Item 75" from the cart'
ROOT = Path(__file__).resolve().parent.parent


def load_before(commit: str, folder: Path):
    """The fingerprint and similarity modules of `commit`, importable beside this build's."""
    package = folder / "before_memory"
    package.mkdir()
    (package / "__init__.py").write_text("")
    for name in ("fingerprint", "similarity"):
        source = subprocess.run(["git", "-C", str(ROOT), "show", f"{commit}:src/tervana_framework/core/element_memory/"
                                 f"{name}.py"], check=True, capture_output=True, text=True).stdout
        source = source.replace("from ..vocabulary import", "from tervana_framework.core.shared.vocabulary import")
        (package / f"{name}.py").write_text(source)
    sys.path.insert(0, str(folder))
    spec = importlib.util.find_spec("before_memory")
    assert spec is not None
    import before_memory.fingerprint as fingerprint  # noqa: E402
    import before_memory.similarity as similarity  # noqa: E402
    return fingerprint, similarity


def before_heal(old, request, remembered_dict: dict):
    """The memory heal as `commit` made it: a scan whose objects Playwright serialised, scoring,
    a second scan for the selectors, and the examination of the result."""
    fingerprint, similarity = old
    remembered = fingerprint.Fingerprint.from_dict(remembered_dict)
    scored = sorted(((similarity.similarity(remembered, live), position, live)
                     for position, live in enumerate(fingerprint.candidates_on(request.page, remembered.tag))
                     if refusal(request.action, request.element, request.failed_selector, live) is None),
                    key=lambda item: item[0], reverse=True)
    _, position, _ = scored[0]
    healer = request.healer
    for selector in fingerprint.unique_selectors(request.page, remembered.tag, position):
        if healer._is_valid_selector(selector) and healer._verify_selector(request.page, selector):
            locator = request.page.locator(selector)
            return fingerprint.fingerprint_of(locator) if locator.count() else None
    return None


CLOCKS = ("wall", "CPU")


timed = measure  # (wall ms, CPU ms of the tree)


def spread(samples: list[tuple[float, float]]) -> str:
    shown = []
    for column, clock in enumerate(CLOCKS):
        values = [sample[column] for sample in samples]
        q1, median, q3 = statistics.quantiles(values, n=4)
        shown.append(f"{clock} {median:7.2f} (min {min(values):.2f}, q1 {q1:.2f}, q3 {q3:.2f}, max {max(values):.2f})")
    return "; ".join(shown)


def differences(a: list[tuple[float, float]], b: list[tuple[float, float]]) -> str:
    return ", ".join(f"{clock} {statistics.median(x[column] - y[column] for x, y in zip(a, b)):+.2f} ms"
                     for column, clock in enumerate(CLOCKS))


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=40)
    parser.add_argument("--before", default="ac34478", help="the commit whose behaviour is compared")
    args = parser.parse_args()
    os.environ.update(AI_PROVIDER="local", SELF_HEALING_ENABLED="true", SELF_HEALING_LOG_SUGGESTIONS="false")
    executable = os.getenv("BROWSER_EXECUTABLE") or shutil.which("chromium")
    with tempfile.TemporaryDirectory() as folder, sync_playwright() as playwright:
        old = load_before(args.before, Path(folder))
        browser = playwright.chromium.launch(executable_path=executable, headless=True)
        page = browser.new_page()
        page.set_content(BEFORE)
        remembered = found_and_described(page, SELECTOR)
        first_locate(page, old, Path(folder), args.rounds)
        page.set_content(AFTER)
        healer = SelfHealingManager()
        request = HealRequest(page, healer, None, "cart.delete", "delete", SELECTOR, "click",
                              "hacer click en el elemento", STEP)
        healed = from_memory(request, remembered)
        print(f"memory heal finds {healed.selector if healed else 'nothing'} (score "
              f"{healed.score if healed else 0:.2f})")
        new, before = [], []
        for _ in range(args.rounds):
            new.append(timed(lambda: from_memory(request, remembered)))
            before.append(timed(lambda: before_heal(old, request, remembered.to_dict())))
        print(f"memory heal, 300 controls, this build  {spread(new)}")
        print(f"memory heal, 300 controls, {args.before:<10} {spread(before)}")
        print(f"  ratio of wall medians {statistics.median(b[0] for b in before) / statistics.median(n[0] for n in new):.1f}x")
        browser.close()


def first_locate(page, old, folder: Path, rounds: int) -> None:
    memory = ElementMemory.open(folder / "healing.sqlite")
    plain = ElementLocator(page, PAGES, timeout_ms=1000)
    remembering = ElementLocator(page, PAGES, timeout_ms=1000, memory=memory)
    fingerprint_module, _ = old

    def before_recording():  # the recording of `commit`: the wait and read in `locator.first.evaluate`
        found = fingerprint_module.fingerprint_of(page.locator(SELECTOR), timeout=1000)
        memory.record_fingerprint("cart.delete", page.url, found)

    without, recording, before, later = [], [], [], []
    for _ in range(rounds * 5):
        without.append(timed(lambda: plain.locate("cart.delete", "click")))
        memory._recorded.clear()  # as at the first sight of the element in a run
        recording.append(timed(lambda: remembering.locate("cart.delete", "click")))
        before.append(timed(before_recording))
        later.append(timed(lambda: remembering.locate("cart.delete", "click")))  # recorded: every later step
    memory.close()
    print(f"first locate, no memory              {spread(without)}")
    print(f"first locate, memory, this build     {spread(recording)}  "
          f"({differences(recording, without)} per round)")
    print(f"first locate, memory as before       {spread(before)}  "
          f"({differences(before, without)} per round)")
    print(f"later locate, memory                 {spread(later)}  "
          f"({differences(later, without)} per round)")


if __name__ == "__main__":
    main()
