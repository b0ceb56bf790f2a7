"""Runs the broken-selector corpora through the real element locator and healing manager in
headless Chromium, with the offline healer (AI_PROVIDER=local), and prints per corpus, half and
mode: healed correctly, removals given up, wrong element, the median and 90th percentile heal time
(the locate call less its wait for the broken selector) and the median time of one answer of the
local provider; then every wrong case.

Corpora: generated (cases/, written by generate.py, halves in split.json), unseen (unseen/, the
hand-written cases of unseen.py, only ever measured) and real (real/: pages captured from real
releases of open-source web apps, cases written by hand for each app, halves in real/split.json).

    .venv/bin/python benchmarks/healing_corpus.py            # every corpus, both halves and modes
    .venv/bin/python benchmarks/healing_corpus.py --corpus real --half development --verbose
    .venv/bin/python benchmarks/healing_corpus.py --check    # the corpora's own consistency

cold: the locator has no element memory; only the after page is seen.
warm: the locator first finds the element on the before page, so the element memory holds its
fingerprint, then the after page breaks the selector.
A heal is correct when the selector it gives resolves to the element marked data-heal-target in
the after page, for a click also inside it or to the one control that wraps it (in the real
corpus the mark holds the ids of the cases whose target it is, as pages are shared); every mark
is removed (and the element kept by reference) before the page is healed. The development half
is for tuning; the held-out half is only measured.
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
REAL = CORPUS / "real"
CORPORA = ["generated", "unseen", "real"]
TIMEOUT_MS = 400  # the wait for the broken selector, taken off the measured time
BEFORE_TIMEOUT_MS = 5000  # warm mode's look-up on the before page, where the selector works
STRIP_MARK = """mark => {
    const target = document.querySelector(mark ? `[data-heal-target~="${mark}"]` : '[data-heal-target]');
    window.__healTarget = target;
    document.querySelectorAll('[data-heal-target]').forEach(e => e.removeAttribute('data-heal-target'));
    return !!target;
}"""
CLEAR_MARKS = "() => document.querySelectorAll('[data-heal-target]').forEach(e => e.removeAttribute('data-heal-target'))"
# A heal is right when it resolves to the marked element; for a click also when it resolves inside
# it (an icon inside the marked link) or to the control that wraps it and nothing else that can
# be clicked (the link around a marked icon): the click lands on the same control.
# "mark", "control" (the same control, not the mark itself) or "" (another element).
SAME_CONTROL = "same control, not the mark itself: "
IS_TARGET = """(element, action) => {
    const target = window.__healTarget;
    if (element === target) return 'mark';
    if (action !== 'click' || !target) return '';
    if (target.contains(element)) return 'control';
    const controls = 'a[href], button, input, select, textarea, summary, [role=button], [role=link], [onclick]';
    const wraps = element.contains(target)
        && [...element.querySelectorAll(controls)].every(inner => inner === target || inner.contains(target));
    return wraps ? 'control' : '';
}"""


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


def load_cases(half: str, corpus: str = "generated") -> list[dict]:
    """The cases of one half of a corpus, or of both ("all"); the unseen set has no halves."""
    if half == "unseen" or corpus == "unseen":
        return _read(CORPUS / "unseen", sorted(path.name for path in (CORPUS / "unseen").iterdir()))
    if corpus == "real":
        return load_real(half)
    split = json.loads((CORPUS / "split.json").read_text(encoding="utf-8"))
    return _read(CORPUS / "cases", split["development"] + split["held_out"] if half == "all" else split[half])


def load_real(half: str) -> list[dict]:
    """Cases of the real-release corpus: pages are shared, the mark names the case."""
    split = json.loads((REAL / "split.json").read_text(encoding="utf-8"))
    wanted = set(split["development"] + split["held_out"] if half == "all" else split[half])
    pages: dict[str, str] = {}

    def page(name):
        if name not in pages:
            pages[name] = (REAL / "pages" / f"{name}.html").read_text(encoding="utf-8")
        return pages[name]

    cases = []
    for case in json.loads((REAL / "cases.json").read_text(encoding="utf-8")):
        if case["id"] in wanted:
            cases.append(dict(case, before=page(case["before"]), after=page(case["after"]), mark=case["id"]))
    return cases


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
    """Serves one page at a fixed address of the case, so before and after share the URL, and the
    style sheets captured with the real releases' pages; anything else is not found."""

    def __init__(self, context):
        self.html = ""
        self.path = ""
        context.route("**/*", self._answer)

    def _answer(self, route) -> None:
        url = route.request.url
        if url.startswith("http://corpus.test/_assets/"):
            asset = REAL / "assets" / Path(url.split("?")[0]).name
            if asset.is_file():
                return route.fulfill(status=200, content_type="text/css", body=asset.read_bytes())
        elif url.split("?")[0] == f"http://corpus.test/{self.path}/" and route.request.resource_type == "document":
            return route.fulfill(status=200, content_type="text/html; charset=utf-8", body=self.html)
        return route.fulfill(status=404, body="")

    def show(self, page, case_id: str, html: str, marked: bool = False) -> None:
        """marked: the after page, whose mark STRIP_MARK takes; any other page loses its marks."""
        self.html, self.path = html, case_id
        page.goto(f"http://corpus.test/{case_id}/")
        if not marked and "data-heal-target" in html:
            page.evaluate(CLEAR_MARKS)


def make_locator(page, case, memory_path, timeout_ms=TIMEOUT_MS):
    from tervana_framework.core.healing.element_locator import ElementLocator
    from tervana_framework.core.healing.page_objects import PageObject, PageObjects
    from tervana_framework.core.selfmend import SelfHealingManager

    pages = PageObjects({case["page"]: PageObject(case["page"], elements={case["element"]: case["failed_selector"]})})
    options = {}
    if memory_path is not None:
        options["memory"] = open_memory(memory_path)
    return ElementLocator(page, pages, healer=SelfHealingManager(), timeout_ms=timeout_ms, **options)


def open_memory(path: Path):
    from tervana_framework.core import element_memory
    return element_memory.ElementMemory.open(path)


def warm_available() -> bool:
    from tervana_framework.core.healing.element_locator import ElementLocator
    return "memory" in inspect.signature(ElementLocator).parameters


def run_case(browser, case: dict, mode: str, workdir: Path) -> tuple[str, float, str]:
    """(outcome, seconds, how): outcome is healed, gave-up, wrong or missed; how says which
    source gave the selector used, or why none was."""
    from tervana_framework.core.healing.element_locator import ElementNotFoundError

    context = browser.new_context()
    try:
        page = context.new_page()
        site = Site(context)
        memory_path = workdir / f"{case['id']}.sqlite" if mode == "warm" else None
        name = f"{case['page']}.{case['element']}"
        if mode == "warm":
            site.show(page, case["id"], case["before"])
            try:
                # the element is there: a longer wait only keeps a loaded machine from healing it
                make_locator(page, case, memory_path, BEFORE_TIMEOUT_MS).locate(name, case["action"])
            except ElementNotFoundError as error:
                return "missed", 0.0, f"the before page did not resolve the selector: {error}"
        site.show(page, case["id"], case["after"], marked=True)
        page.evaluate(STRIP_MARK, case.get("mark", ""))
        locator = make_locator(page, case, memory_path)
        locator.set_healing_context(step_text=case["step"], scenario_name="Corpus", feature_name="Healing")
        started = time.perf_counter()
        try:
            found = locator.locate(name, case["action"])
        except ElementNotFoundError as error:
            elapsed = time.perf_counter() - started - TIMEOUT_MS / 1000
            return ("missed" if case["exists"] else "gave-up"), elapsed, str(error)
        elapsed = time.perf_counter() - started - TIMEOUT_MS / 1000
        verdict = found.first.evaluate(IS_TARGET, case["action"]) if case["exists"] else ""
        resolution = getattr(locator, "last_resolution", None)
        how = f"{getattr(resolution, 'source', '?')}: {getattr(resolution, 'selector', '?')}"
        if verdict == "control":
            how = f"{SAME_CONTROL}{how}"
        return ("healed" if verdict else "wrong"), elapsed, how
    finally:
        context.close()


def check(browser, cases) -> int:
    """Each before page has the element once under the failed selector, each after page none, and
    the mark is on exactly one element when the element still exists."""
    from tervana_framework.core.healing.element_locator import ACTIONS

    problems = 0
    context = browser.new_context()
    page = context.new_page()
    site = Site(context)
    for case in cases:
        if case["action"] not in ACTIONS:
            problems += 1
            print(f"{case['id']}: action {case['action']!r} is none of the locator's ({', '.join(ACTIONS)})")
            continue
        site.show(page, case["id"], case["before"])
        before = page.locator(case["failed_selector"]).count()
        site.show(page, case["id"], case["after"], marked=True)
        after = page.locator(case["failed_selector"]).count()
        mark = f'[data-heal-target~="{case["mark"]}"]' if case.get("mark") else "[data-heal-target]"
        marks = page.locator(mark).count()
        visible = marks == 1 and page.locator(mark).is_visible()
        if before != 1 or after != 0 or marks != int(case["exists"]) or (case["exists"] and not visible):
            problems += 1
            print(f"{case['id']}: before {before}, after {after}, marks {marks}, visible {visible}")
    context.close()
    print(f"{len(cases)} cases checked, {problems} with problems")
    return problems


HEADER = ("| corpus    | half        | mode | cases | healed correctly  | given up (removals) | wrong element     "
          "| heal ms | p90 ms  | answer ms |\n"
          "|-----------|-------------|------|-------|-------------------|---------------------|-------------------"
          "|---------|---------|-----------|")


def report(corpus: str, half: str, mode: str, results: list[tuple[dict, str, float, str]],
           answers: list[float]) -> None:
    existing = [r for r in results if r[0]["exists"]]
    removed = [r for r in results if not r[0]["exists"]]
    healed = sum(1 for r in existing if r[1] == "healed")
    gave_up = sum(1 for r in removed if r[1] == "gave-up")
    wrong = sum(1 for r in results if r[1] == "wrong")
    times = [r[2] * 1000 for r in results]
    print(f"| {corpus:<9} | {half:<11} | {mode:<4} | {len(results):>5} | {_share(healed, len(existing)):<17} "
          f"| {_share(gave_up, len(removed)):<19} | {_share(wrong, len(results)):<17} "
          f"| {statistics.median(times):7.1f} | {_p90(times):7.1f} "
          f"| {statistics.median(answers) * 1000 if answers else 0:9.1f} |")


def _p90(values: list[float]) -> float:
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(0.9 * len(ordered)))] if ordered else 0.0


def _share(count: int, total: int) -> str:
    return f"{count:>3}/{total:<3} ({100 * count / total if total else 0:5.1f}%)"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--corpus", choices=CORPORA + ["all"], default="all")
    parser.add_argument("--half", choices=["development", "held_out", "both", "unseen", "all"], default="both",
                        help="unseen: the hand-written cases of unseen.py, only ever measured (as --corpus unseen); "
                             "the unseen corpus has no halves and runs unless one half is asked for")
    parser.add_argument("--mode", choices=["cold", "warm", "both"], default="both")
    parser.add_argument("--app", action="append", default=[],
                        help="the real corpus' cases of this app only (repeatable: flask-admin, drf, wagtail, ...)")
    parser.add_argument("--check", action="store_true", help="check the corpora instead of healing them")
    parser.add_argument("--verbose", action="store_true", help="print every case that was not right")
    args = parser.parse_args()
    os.environ.update(AI_PROVIDER="local", SELF_HEALING_ENABLED="true", SELF_HEALING_LOG_SUGGESTIONS="false")
    corpora = CORPORA if args.corpus == "all" else [args.corpus]
    if args.half == "unseen":
        corpora, args.half = ["unseen"], "all"
    halves = ["development", "held_out"] if args.half == "both" else [args.half]
    runs = []  # (corpus, half)
    for corpus in corpora:
        if corpus == "unseen":
            if args.half in ("both", "all"):
                runs.append((corpus, "all"))
        else:
            runs.extend((corpus, half) for half in halves)
    modes = ["cold", "warm"] if args.mode == "both" else [args.mode]
    if "warm" in modes and not warm_available():
        print("warm mode needs the locator's element memory; it is not in this build: cold only")
        modes.remove("warm")
    executable = os.getenv("BROWSER_EXECUTABLE") or shutil.which("chromium")
    with sync_playwright() as playwright, tempfile.TemporaryDirectory() as workdir:
        browser = playwright.chromium.launch(executable_path=executable, headless=True)
        try:
            if args.check:
                every = [case for corpus in corpora for case in load_cases("all", corpus)]
                return int(check(browser, every) > 0)
            rows = []
            clock = ProviderClock()
            for corpus, half in runs:
                cases = load_cases(half, corpus)
                if args.app and corpus == "real":
                    cases = [case for case in cases if case["app"] in args.app]
                for mode in modes:
                    results = []
                    for case in cases:
                        with _quiet():
                            outcome, seconds, how = run_case(browser, case, mode, Path(workdir))
                        results.append((case, outcome, seconds, how))
                        if args.verbose and outcome in ("wrong", "missed"):
                            print(f"  {corpus} {mode} {outcome:<6} {case['id']}  {case['failed_selector']}  ({how})")
                    rows.append((corpus, half, mode, results, clock.take()))
            print(HEADER)
            for row in rows:
                report(*row)
            wrong = [(corpus, half, mode, r) for corpus, half, mode, results, _ in rows for r in results
                     if r[1] == "wrong"]
            print(f"\nwrong elements: {len(wrong)}")
            for corpus, half, mode, (case, _, _, how) in wrong:
                kind = "removed" if not case["exists"] else "exists"
                print(f"  {corpus} {half} {mode} {case['id']} ({kind}) {case['failed_selector']!r} "
                      f"step {case['step']!r} -> {how}")
            alike = [(corpus, half, mode, r) for corpus, half, mode, results, _ in rows for r in results
                     if r[1] == "healed" and r[3].startswith(SAME_CONTROL)]
            print(f"\nclicks healed to the marked control's wrapper or inner element (counted right): {len(alike)}")
            for corpus, half, mode, (case, _, _, how) in alike:
                print(f"  {corpus} {half} {mode} {case['id']} -> {how.removeprefix(SAME_CONTROL)}")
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
