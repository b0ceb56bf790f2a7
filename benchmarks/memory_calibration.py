"""Calibrates the memory's give-up rule: the floor and the lead per element kind, together, on a
development half (a script, not a test; never run it on a held-out half).

    .venv/bin/python benchmarks/memory_calibration.py                 # both corpora's development halves
    .venv/bin/python benchmarks/memory_calibration.py --corpus real   # the real-release corpus' only
    .venv/bin/python benchmarks/memory_calibration.py --apply         # only print how the current table does

For every case the element's fingerprint is read on the before page, the after page is scanned
and ranked as `from_memory` ranks it (compatible kinds, groups, the step's rows, the guard's
pre-filter), and the best and the runner-up are kept with whether the best is the marked
target. Then, per kind, every floor and lead on a 0.01 grid is tried: of the pairs that heal the
most cases rightly with no wrong heal (a removed element healed counts as wrong), the middle
floor among those pairs, then the middle lead at it, so that both keep a margin either side.
Printed: the cases per kind, the chosen pair, how it does, and the right heals that stay below
the floor or the lead (lost to the give-up rule).
"""

import argparse
import os
import shutil
import statistics
import sys
from dataclasses import dataclass
from pathlib import Path

from playwright.sync_api import sync_playwright

sys.path.insert(0, str(Path(__file__).parent))
import healing_corpus  # noqa: E402  (the corpus' loader and page server)

from tervana_framework.core.element_memory.fingerprint import fingerprint_of, found_and_described, scan  # noqa: E402
from tervana_framework.core.element_memory.matching import (CONTROL, FIELD, FLOORS, LEADS, TEXT,  # noqa: E402
                                                            kind_of, ranked)
from tervana_framework.core.healing.heal_guard import refusal  # noqa: E402

TARGET_POSITION = "() => (window[Symbol.for('tervana.memory.candidates')] || []).indexOf(window.__healTarget)"


@dataclass
class Observed:
    case: str
    kind: str
    exists: bool
    best: float
    runner_up: float
    best_is_target: bool
    guard_refuses_best: bool  # the guard's full check, with the remembered fingerprint


def observe(browser, case: dict) -> Observed | None:
    context = browser.new_context()
    try:
        page = context.new_page()
        site = healing_corpus.Site(context)
        site.show(page, case["id"], case["before"])
        remembered = found_and_described(page, case["failed_selector"]) \
            or fingerprint_of(page.locator(case["failed_selector"]), timeout=2000)
        site.show(page, case["id"], case["after"], marked=True)
        page.evaluate(healing_corpus.STRIP_MARK, case.get("mark", ""))
        kind = kind_of(remembered)
        ranking = ranked(remembered, scan(page, remembered.tag, kind, hidden=not remembered.visible), case["step"])
        target = page.evaluate(TARGET_POSITION)
        element = case["element"]
        unrefused = [s for s in ranking  # as `from_memory` asks the guard
                     if refusal(case["action"], element, case["failed_selector"], s.candidate.fingerprint,
                                remembered, step_text=case["step"]) is None][:2]
        if not unrefused:
            return Observed(case["id"], kind, case["exists"], 0.0, 0.0, False, False)
        best = unrefused[0]
        runner_up = unrefused[1].score if len(unrefused) > 1 else 0.0
        target_group = next((s.candidate.fingerprint.group for s in ranking if s.candidate.position == target), None)
        is_target = case["exists"] and target >= 0 and (
            best.candidate.position == target or best.candidate.fingerprint.group == target_group)
        refused = refusal(case["action"], element, case["failed_selector"], best.candidate.fingerprint,
                          remembered, step_text=case["step"]) is not None
        return Observed(case["id"], kind, case["exists"], best.score, runner_up, is_target, refused)
    finally:
        context.close()


def outcome(o: Observed, floor: float, lead: float) -> str:
    if o.guard_refuses_best or not (o.best >= floor and o.best - o.runner_up >= lead):
        return "right-below-floor" if o.best_is_target else "gave-up"
    return "right" if o.best_is_target else "wrong"


def calibrate(observed: list[Observed]) -> tuple[float, float]:
    """The pair in the middle of those that heal the most cases rightly with no wrong heal."""
    floors = [i / 100 for i in range(50, 96)]  # below 0.5 the guard refuses any heal anyway
    leads = [i / 100 for i in range(2, 41)]    # two equals are never a pick
    rights = {}
    for floor in floors:
        for lead in leads:
            outcomes = [outcome(o, floor, lead) for o in observed]
            if "wrong" not in outcomes:
                rights[floor, lead] = outcomes.count("right")
    most = max(rights.values())
    best = [pair for pair, right in rights.items() if right == most]
    floor = statistics.median_low(sorted({f for f, _ in best}))
    return floor, statistics.median_low(sorted(lead for f, lead in best if f == floor))


def summary(observed: list[Observed], floor: float, lead: float) -> str:
    outcomes = [outcome(o, floor, lead) for o in observed]
    existing = sum(o.exists for o in observed)
    return (f"right {outcomes.count('right')}/{existing}, wrong {outcomes.count('wrong')}, "
            f"right but given up {outcomes.count('right-below-floor')}")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--corpus", choices=["generated", "real", "both"], default="both")
    parser.add_argument("--apply", action="store_true", help="only report the current floors and leads")
    parser.add_argument("--verbose", action="store_true", help="print every case")
    args = parser.parse_args()
    corpora = ["generated", "real"] if args.corpus == "both" else [args.corpus]
    cases = [case for corpus in corpora for case in healing_corpus.load_cases("development", corpus)]
    executable = os.getenv("BROWSER_EXECUTABLE") or shutil.which("chromium")
    with sync_playwright() as playwright:
        browser = playwright.chromium.launch(executable_path=executable, headless=True)
        observed = [o for o in (observe(browser, case) for case in cases) if o is not None]
        browser.close()
    for kind in (CONTROL, FIELD, TEXT):
        of_kind = [o for o in observed if o.kind == kind]
        if not of_kind:
            continue
        floor, lead = (FLOORS[kind], LEADS[kind]) if args.apply else calibrate(of_kind)
        print(f"{kind:<8} {len(of_kind):>3} cases  floor {floor:.2f} lead {lead:.2f}  {summary(of_kind, floor, lead)}"
              f"  (now {FLOORS[kind]:.2f}/{LEADS[kind]:.2f}: {summary(of_kind, FLOORS[kind], LEADS[kind])})")
        if args.verbose:
            for o in of_kind:
                print(f"    {o.case:<40} {'exists ' if o.exists else 'removed'} best {o.best:.2f} "
                      f"next {o.runner_up:.2f} {'target' if o.best_is_target else '      '} "
                      f"{'refused' if o.guard_refuses_best else ''} -> {outcome(o, floor, lead)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
