"""Runs the broken-selector corpus through the real element locator and healing manager in
headless Chromium, with the offline healer (AI_PROVIDER=local), and prints per half and mode:
healed correctly, given up correctly, wrong element, and the median heal time (the locate call
less its wait for the broken selector) and median time of one answer of the local provider.

    .venv/bin/python benchmarks/healing_corpus.py            # both halves, both modes
    .venv/bin/python benchmarks/healing_corpus.py --half development --verbose
    .venv/bin/python benchmarks/healing_corpus.py --check    # the corpus' own consistency

cold: the locator has no element memory; only the after page is seen.
warm: the locator first finds the element on the before page, so the element memory holds its
fingerprint, then the after page breaks the selector.
A heal is correct when the selector it gives resolves to the element marked data-heal-target in
the after page; the mark is removed (and the element kept by reference) before the page is
healed. The development half is for tuning; the held-out half is only measured.
"""

import argparse
import inspect
import json
import os
import shutil
import statistics
import sys
import tempfile
import time
from pathlib import Path

from playwright.sync_api import sync_playwright

CORPUS = Path(__file__).parent / "healing_corpus"
TIMEOUT_MS = 400  # the wait for the broken selector, taken off the measured time
STRIP_MARK = """() => {
    const target = document.querySelector('[data-heal-target]');
    window.__healTarget = target;
    if (target) target.removeAttribute('data-heal-target');
    return !!target;
}"""
IS_TARGET = "element => element === window.__healTarget"


class ProviderClock:
    """Times every answer of the local provider, to tell its share of a heal apart."""

    def __init__(self):
        from tervana_framework.core.providers.local import LocalProvider
        self.seconds: list[float] = []
        answer = LocalProvider.generate

        def timed(provider, prompt, temperature=0.1):
            started = time.perf_counter()
            try:
                return answer(provider, prompt, temperature)
            finally:
                self.seconds.append(time.perf_counter() - started)

        LocalProvider.generate = timed

    def take(self) -> list[float]:
        taken, self.seconds = self.seconds, []
        return taken


def load_cases(half: str) -> list[dict]:
    """The cases of one half, of both ("all"), or of the hand-written unseen set."""
    if half == "unseen":
        return _read(CORPUS / "unseen", sorted(path.name for path in (CORPUS / "unseen").iterdir()))
    split = json.loads((CORPUS / "split.json").read_text(encoding="utf-8"))
    return _read(CORPUS / "cases", split["development"] + split["held_out"] if half == "all" else split[half])


def _read(root: Path, names: list[str]) -> list[dict]:
    cases = []
    for name in names:
        folder = root / name
        case = json.loads((folder / "case.json").read_text(encoding="utf-8"))
        case.update(id=name, before=(folder / "before.html").read_text(encoding="utf-8"),
                    after=(folder / "after.html").read_text(encoding="utf-8"))
        cases.append(case)
    return cases


class Site:
    """Serves one page at a fixed address of the case, so before and after share the URL."""

    def __init__(self, context):
        self.html = ""
        context.route("http://corpus.test/**", lambda route: route.fulfill(
            status=200, content_type="text/html; charset=utf-8", body=self.html))

    def show(self, page, case_id: str, html: str) -> None:
        self.html = html
        page.goto(f"http://corpus.test/{case_id}/")


def make_locator(page, case, memory_path):
    from tervana_framework.core.element_locator import ElementLocator
    from tervana_framework.core.page_objects import PageObject, PageObjects
    from tervana_framework.core.selfmend import SelfHealingManager

    pages = PageObjects({case["page"]: PageObject(case["page"], elements={case["element"]: case["failed_selector"]})})
    options = {}
    if memory_path is not None:
        options["memory"] = open_memory(memory_path)
    return ElementLocator(page, pages, healer=SelfHealingManager(), timeout_ms=TIMEOUT_MS, **options)


def open_memory(path: Path):
    from tervana_framework.core import element_memory
    return element_memory.ElementMemory.open(path)


def warm_available() -> bool:
    from tervana_framework.core.element_locator import ElementLocator
    return "memory" in inspect.signature(ElementLocator).parameters


def run_case(browser, case: dict, mode: str, workdir: Path) -> tuple[str, float, str]:
    """(outcome, seconds, how): outcome is healed, gave-up, wrong or missed; how says which
    source gave the selector used, or why none was."""
    from tervana_framework.core.element_locator import ElementNotFoundError

    context = browser.new_context()
    try:
        page = context.new_page()
        site = Site(context)
        memory_path = workdir / f"{case['id']}.sqlite" if mode == "warm" else None
        name = f"{case['page']}.{case['element']}"
        if mode == "warm":
            site.show(page, case["id"], case["before"])
            make_locator(page, case, memory_path).locate(name, case["action"])
        site.show(page, case["id"], case["after"])
        page.evaluate(STRIP_MARK)
        locator = make_locator(page, case, memory_path)
        locator.set_healing_context(step_text=case["step"], scenario_name="Corpus", feature_name="Healing")
        started = time.perf_counter()
        try:
            found = locator.locate(name, case["action"])
        except ElementNotFoundError as error:
            elapsed = time.perf_counter() - started - TIMEOUT_MS / 1000
            return ("missed" if case["exists"] else "gave-up"), elapsed, str(error)
        elapsed = time.perf_counter() - started - TIMEOUT_MS / 1000
        right = case["exists"] and found.first.evaluate(IS_TARGET)
        resolution = getattr(locator, "last_resolution", None)
        how = f"{getattr(resolution, 'source', '?')}: {getattr(resolution, 'selector', '?')}"
        return ("healed" if right else "wrong"), elapsed, how
    finally:
        context.close()


def check(browser, cases) -> int:
    """Each before page has the element once under the failed selector, each after page none, and
    the mark is on exactly one element when the element still exists."""
    problems = 0
    context = browser.new_context()
    page = context.new_page()
    site = Site(context)
    for case in cases:
        site.show(page, case["id"], case["before"])
        before = page.locator(case["failed_selector"]).count()
        site.show(page, case["id"], case["after"])
        after = page.locator(case["failed_selector"]).count()
        marks = page.locator("[data-heal-target]").count()
        visible = marks == 1 and page.locator("[data-heal-target]").is_visible()
        if before != 1 or after != 0 or marks != int(case["exists"]) or (case["exists"] and not visible):
            problems += 1
            print(f"{case['id']}: before {before}, after {after}, marks {marks}, visible {visible}")
    context.close()
    print(f"{len(cases)} cases checked, {problems} with problems")
    return problems


def report(half: str, mode: str, results: list[tuple[dict, str, float]], answers: list[float]) -> None:
    existing = [r for r in results if r[0]["exists"]]
    removed = [r for r in results if not r[0]["exists"]]
    healed = sum(1 for r in existing if r[1] == "healed")
    gave_up = sum(1 for r in removed if r[1] == "gave-up")
    wrong = sum(1 for r in results if r[1] == "wrong")
    times = [r[2] * 1000 for r in results]
    print(f"| {half:<11} | {mode:<4} | {len(results):>5} | {_share(healed, len(existing)):<17} "
          f"| {_share(gave_up, len(removed)):<19} | {_share(wrong, len(results)):<17} "
          f"| {statistics.median(times):7.1f} | {statistics.median(answers) * 1000 if answers else 0:9.1f} |")


def _share(count: int, total: int) -> str:
    return f"{count:>3}/{total:<3} ({100 * count / total if total else 0:5.1f}%)"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--half", choices=["development", "held_out", "both", "unseen", "all"], default="both",
                        help="unseen: the hand-written cases of unseen.py, only ever measured")
    parser.add_argument("--mode", choices=["cold", "warm", "both"], default="both")
    parser.add_argument("--check", action="store_true", help="check the corpus instead of healing it")
    parser.add_argument("--verbose", action="store_true", help="print every case that was not right")
    args = parser.parse_args()
    os.environ.update(AI_PROVIDER="local", SELF_HEALING_ENABLED="true", SELF_HEALING_LOG_SUGGESTIONS="false")
    halves = ["development", "held_out"] if args.half == "both" else [args.half]
    modes = ["cold", "warm"] if args.mode == "both" else [args.mode]
    if "warm" in modes and not warm_available():
        print("warm mode needs the locator's element memory; it is not in this build: cold only")
        modes.remove("warm")
    executable = os.getenv("BROWSER_EXECUTABLE") or shutil.which("chromium")
    with sync_playwright() as playwright, tempfile.TemporaryDirectory() as workdir:
        browser = playwright.chromium.launch(executable_path=executable, headless=True)
        try:
            if args.check:
                return int(check(browser, load_cases("all") + load_cases("unseen")) > 0)
            rows = []
            clock = ProviderClock()
            for half in halves:
                cases = load_cases(half)
                for mode in modes:
                    results = []
                    for case in cases:
                        with _quiet():
                            outcome, seconds, how = run_case(browser, case, mode, Path(workdir))
                        results.append((case, outcome, seconds))
                        if args.verbose and outcome in ("wrong", "missed"):
                            print(f"  {mode} {outcome:<6} {case['id']}  {case['failed_selector']}  ({how})")
                    rows.append((half, mode, results, clock.take()))
            print("| half        | mode | cases | healed correctly  | given up (removals) | wrong element     "
                  "| heal ms | answer ms |")
            print("|-------------|------|-------|-------------------|---------------------|-------------------"
                  "|---------|-----------|")
            for row in rows:
                report(*row)
        finally:
            browser.close()
    return 0


class _quiet:
    """The manager narrates every healing on standard output; the table is what counts here."""

    def __enter__(self):
        self.stdout = sys.stdout
        sys.stdout = open(os.devnull, "w")

    def __exit__(self, *exc):
        sys.stdout.close()
        sys.stdout = self.stdout


if __name__ == "__main__":
    sys.exit(main())
