"""The real-release healing corpus is well-formed: every case is in exactly one half, its pages are
there, and its target is marked once in its after page (not at all when the element is gone)."""

import json
import re
from pathlib import Path

REAL = Path(__file__).resolve().parent.parent / "benchmarks" / "healing_corpus" / "real"
MARK = re.compile(r'data-heal-target="([^"]*)"')


def test_each_case_is_in_exactly_one_half():
    cases = json.loads((REAL / "cases.json").read_text(encoding="utf-8"))
    split = json.loads((REAL / "split.json").read_text(encoding="utf-8"))
    ids = [case["id"] for case in cases]
    assert len(ids) == len(set(ids))
    assert sorted(split["development"] + split["held_out"]) == sorted(ids)


def test_each_target_is_marked_once_in_its_after_page():
    cases = json.loads((REAL / "cases.json").read_text(encoding="utf-8"))
    marks = {}
    for path in (REAL / "pages").glob("*.html"):
        marks[path.stem] = [value.split() for value in MARK.findall(path.read_text(encoding="utf-8"))]
    for case in cases:
        assert case["before"] in marks and case["after"] in marks, case["id"]
        found = sum(value.count(case["id"]) for value in marks[case["after"]])
        assert found == int(case["exists"]), case["id"]
