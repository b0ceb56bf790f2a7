"""What a click through a stored healing costs against a plain click, in headless Chromium (a
script, not a test; pin it to one core):

    taskset -c 2 .venv/bin/python benchmarks/replay_cost.py [ROUNDS]

Interleaved in alternating order on one page and one browser, each round a fresh run (its own healing manager,
locator and memory on the same SQLite file, as the next behave run would have):

- plain: the page-object selector finds its element; no memory;
- replayed: the page-object selector is broken here and the store holds its healing: one wait
  for either selector (`locator.or_`), the replay's check and the heal guard, then the click;
- before: the same replay as it was before (a full SELECTOR_TIMEOUT_MS wait for the broken
  selector first), a few rounds only, for the ratio.

Each click is timed twice over: wall clock (the browser's waiting is the point) and CPU time of
this thread plus the driver and browser processes (`process_clock`), which others' load on the
machine barely moves. Medians with the spread (quartiles), and the median of the per-round
differences replayed - plain with its quartiles.
"""

import os
import shutil
import statistics
import sys
import tempfile
from pathlib import Path

from playwright.sync_api import sync_playwright

from tervana_framework.core.healing.element_locator import ElementLocator
from tervana_framework.core.element_memory import ElementMemory, SqliteStore
from tervana_framework.core.healing.page_objects import PageObject, PageObjects
from tervana_framework.core.selfmend import SelfHealingManager

from process_clock import measure
from spread import spread

SELECTOR_TIMEOUT_MS = 3000  # the setting's default
ADDRESS = "https://shop.example/login"
FORM = """<form><label for="user">User</label><input id="user"><label for="pw">Password</label>
<input id="pw" type="password"><button id="%s" type="button" onclick="document.title='in'">Sign in</button></form>"""
PAGES = PageObjects({"login": PageObject("login", url="/login", elements={"sign_in": "#sign-in"})})
BEFORE_ROUNDS = 3


timed = measure  # (wall ms, CPU ms of the tree)


def healer() -> SelfHealingManager:
    manager = SelfHealingManager()
    manager.enabled = True  # replays need an enabled manager; none of them asks the AI
    return manager


def show(page, button_id: str) -> None:
    page.unroute("**/*")
    page.route("https://shop.example/**", lambda route: route.fulfill(body=FORM % button_id,
                                                                    content_type="text/html"))
    page.goto(ADDRESS)


def replayed_click(page, store: Path, before: bool = False) -> tuple[float, float]:
    memory = ElementMemory.open(store)
    locator = ElementLocator(page, PAGES, healer=healer(), timeout_ms=SELECTOR_TIMEOUT_MS, memory=memory)
    if before:  # the former order: the broken selector's full wait, then the replay
        locator._known_replacement = lambda key, original: locator.healed.get(key) and (locator.healed[key], None)
    try:
        took = timed(lambda: locator.click("login.sign_in"))
        assert locator.last_resolution.source == "replay", locator.last_resolution
        return took
    finally:
        memory.close()


def plain_click(page) -> tuple[float, float]:
    locator = ElementLocator(page, PAGES, timeout_ms=SELECTOR_TIMEOUT_MS)
    took = timed(lambda: locator.click("login.sign_in"))
    assert locator.last_resolution.source == "selector"
    return took


def main(rounds: int) -> None:
    os.environ["SELF_HEALING_LOG_SUGGESTIONS"] = "false"  # no banner per replay in the output
    executable = os.getenv("BROWSER_EXECUTABLE") or shutil.which("chromium")
    with tempfile.TemporaryDirectory() as folder, sync_playwright() as playwright:
        store = Path(folder) / "healing.sqlite"
        setup = SqliteStore.open(store)
        setup.save_healing("login.sign_in", "/login", "#sign-in", "#signin-btn", None)
        setup.close()
        browser = playwright.chromium.launch(executable_path=executable, headless=True)
        page = browser.new_page()
        plain, replayed, before = [], [], []
        for number in range(rounds):  # interleaved, in turns: both see the same browser and machine
            for variant in (("plain", "replayed") if number % 2 else ("replayed", "plain")):
                if variant == "plain":
                    show(page, "sign-in")
                    plain.append(plain_click(page))
                else:
                    show(page, "signin-btn")
                    replayed.append(replayed_click(page, store))
            if number < BEFORE_ROUNDS:
                show(page, "signin-btn")
                before.append(replayed_click(page, store, before=True))
        browser.close()
    for clock, column in (("wall", 0), ("CPU", 1)):
        print(report(clock, *([sample[column] for sample in samples] for samples in (plain, replayed, before))))


def report(clock: str, plain: list[float], replayed: list[float], before: list[float]) -> str:
    extra = [r - p for r, p in zip(replayed, plain)]
    return (f"{clock}:\n"
            f"  plain click                {spread(plain, 'ms')}\n"
            f"  replayed click             {spread(replayed, 'ms')}\n"
            f"  replayed - plain, a round  {spread(extra, 'ms')}   (target: at most +20 ms)\n"
            f"  replayed click, as before  {spread(before, 'ms')}   "
            f"{statistics.median(before) / statistics.median(replayed):.0f}x the replayed click now")


if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 60)
