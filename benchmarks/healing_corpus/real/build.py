"""Builds the real-release corpus from the hand-written case tables (cases_*.py) and the captured
pages: checks each case in headless Chromium, marks each target in its after page, and writes
cases.json and split.json.

    .venv/bin/python benchmarks/healing_corpus/real/build.py

A case's failed selector must find exactly one element in the before page and none in the after
page; a case whose element still exists names it in the after page with `target` (a Playwright
selector that only this script reads), which must match exactly one visible element. That
element then carries the case's id in its data-heal-target attribute (several ids, space
separated, when cases share a target); the benchmark takes the mark off before it heals.

The split is drawn once per case from a fixed seed and the case's id, so the halves of the cases
already there never change when cases are added.
"""
import hashlib
import importlib.util
import json
import os
import shutil
import sys
from pathlib import Path

from playwright.sync_api import sync_playwright

HERE = Path(__file__).parent
PAGES = HERE / "pages"
ASSETS = HERE / "assets"
SEED = "real-release-20261219"
FIELDS = ["app", "pair", "before", "after", "page", "element", "failed_selector", "action", "value", "step",
          "exists", "family", "lang", "notes"]

CLEAR_MARKS = "() => document.querySelectorAll('[data-heal-target]').forEach(e => e.removeAttribute('data-heal-target'))"


def load_tables() -> list[dict]:
    cases = []
    for path in sorted(HERE.glob("cases_*.py")):
        spec = importlib.util.spec_from_file_location(path.stem, path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        cases.extend(module.CASES)
    ids = [case["id"] for case in cases]
    duplicates = {i for i in ids if ids.count(i) > 1}
    if duplicates:
        raise SystemExit(f"duplicate case ids: {sorted(duplicates)}")
    return cases


def half_of(case_id: str) -> str:
    draw = int(hashlib.sha256(f"{SEED}:{case_id}".encode()).hexdigest()[:8], 16) / 0xFFFFFFFF
    return "development" if draw < 0.5 else "held_out"


def serve(context):
    state = {"html": ""}

    def route(route):
        url = route.request.url
        if "/_assets/" in url:
            asset = ASSETS / url.split("/_assets/", 1)[1].split("?")[0]
            if asset.is_file():
                return route.fulfill(status=200, content_type="text/css", body=asset.read_text(encoding="utf-8"))
        elif url.rstrip("/") == "http://corpus.test/page":
            return route.fulfill(status=200, content_type="text/html; charset=utf-8", body=state["html"])
        return route.fulfill(status=404, body="")

    context.route("**/*", route)
    return state


def prune(tables) -> None:
    """Captured pages no case uses, and style sheets no kept page links, are deleted."""
    used = {case["before"] for case in tables} | {case["after"] for case in tables}
    linked = set()
    for path in PAGES.glob("*.html"):
        if path.stem not in used:
            path.unlink()
            continue
        html = path.read_text(encoding="utf-8")
        linked |= {part.split('"', 1)[0] for part in html.split('href="/_assets/')[1:]}
    for path in ASSETS.glob("*.css"):
        if path.name not in linked:
            path.unlink()


def main() -> int:
    tables = load_tables()
    executable = os.getenv("BROWSER_EXECUTABLE") or shutil.which("chromium")
    problems = []
    marks: dict[str, dict[str, list[str]]] = {}
    with sync_playwright() as playwright:
        browser = playwright.chromium.launch(executable_path=executable, headless=True)
        context = browser.new_context(viewport={"width": 1280, "height": 900})
        state = serve(context)
        page = context.new_page()

        def show(name):
            state["html"] = (PAGES / f"{name}.html").read_text(encoding="utf-8")
            page.goto("http://corpus.test/page")
            page.evaluate(CLEAR_MARKS)

        for case in tables:
            show(case["before"])
            before = page.locator(case["failed_selector"]).count()
            show(case["after"])
            after = page.locator(case["failed_selector"]).count()
            target = case.get("target")
            found = page.locator(target).count() if target else 0
            visible = found == 1 and page.locator(target).is_visible()
            if before != 1 or after != 0 or (target and not visible):
                problems.append(f"{case['id']}: before {before}, after {after}, target {found}, visible {visible}")
            if target:
                marks.setdefault(case["after"], {}).setdefault(target, []).append(case["id"])
        for name in sorted({case["after"] for case in tables} | {case["before"] for case in tables}):
            show(name)
            for target, ids in marks.get(name, {}).items():
                if page.locator(target).count() != 1:
                    continue  # reported above
                page.locator(target).evaluate("(e, ids) => e.setAttribute('data-heal-target', ids)", " ".join(ids))
            html = page.content()
            (PAGES / f"{name}.html").write_text(html, encoding="utf-8")
        browser.close()
    for problem in problems:
        print(problem)
    cases = [{field: case.get(field, "") for field in FIELDS} | {"id": case["id"], "exists": bool(case.get("target"))}
             for case in tables]
    (HERE / "cases.json").write_text(json.dumps(cases, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")
    split = {"seed": SEED, "rule": "sha256(seed:id) below half of 2**32: development, else held_out",
             "development": sorted(c["id"] for c in cases if half_of(c["id"]) == "development"),
             "held_out": sorted(c["id"] for c in cases if half_of(c["id"]) == "held_out")}
    (HERE / "split.json").write_text(json.dumps(split, indent=1) + "\n", encoding="utf-8")
    prune(tables)
    removed = sum(1 for c in cases if not c["exists"])
    print(f"{len(cases)} cases ({removed} removals), {len(split['development'])} development, "
          f"{len(split['held_out'])} held out, {len(problems)} with problems")
    return int(bool(problems))


if __name__ == "__main__":
    sys.exit(main())
