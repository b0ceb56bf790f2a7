"""The report built from a run's healing journal and the healing manager, seen in Chromium."""

import base64
import json
import subprocess
import sys

import pytest

from behave_runs import PACKAGE_PYTHONPATH
from tervana_framework.core.shared.healing_events import AI, HEALED, NO_SUGGESTION, REFUSED, REPLAY, HealingEvent
from tervana_framework.core.reporting.healing_report import (FORMAT_VERSION, JSON_NAME, RunFolder, build_report,
                                                   merge_reports, read_report, render_html)
from tervana_framework.core.reporting.page_object_patch import SelectorChange

# A 1x1 PNG, for the element screenshot.
PIXEL = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==")


def log_entry(original, suggested, success, step="hago click en \"Entrar\"", element="login_button"):
    return {"timestamp": "2026-03-01T10:15:00.123456", "feature": "Acceso", "scenario": "Entro",
            "step": step, "element_name": element, "action": "hacer click en el elemento",
            "original_selector": original, "suggested_selector": suggested,
            "page_url": "http://127.0.0.1:8000/login.html", "success": success}


def report_entry(entry):
    return {"type": "self_healing", "status": "healed" if entry["success"] else "failed",
            "message": f"message for {entry['suggested_selector']}", "step": entry["step"],
            "scenario": entry["scenario"], "feature": entry["feature"], "timestamp": entry["timestamp"]}


def journal_event(key, outcome, healed=None, source=AI, step="hago click en \"Entrar\"", passed=True, **extra):
    return HealingEvent(element=f"login.{key}", original_selector=f"#{key}-old", outcome=outcome, source=source,
                        healed_selector=healed, page_object_file="pages/login.yaml", page_object_key=key,
                        step=step, scenario="Entro", feature="Acceso", scenario_passed=passed, **extra)


def sample_run(tmp_path, run_id="20260301-101500-aaaaaa", usage=None):
    """A run with each kind of attempt: healed after one rejection, refused, no suggestion,
    replayed, and one direct call of the manager that bypassed the locator."""
    folder = RunFolder(tmp_path, run_id)
    picture, relative = folder.asset("elements", "login.login_button", ".png")
    picture.write_bytes(PIXEL)
    log = [log_entry("#login_button-old", "#btn-mobile", False, element="login_button"),
           log_entry("#login_button-old", "#login-submit", True, element="login_button"),
           log_entry("#notice-old", "#other", True, element="notice"),
           log_entry("#menu", "nav a", True, step="abro el menú", element="menu")]
    events = [journal_event("login_button", HEALED, "#login-submit", screenshot=relative, manager_entries=log[:2]),
              journal_event("notice", REFUSED, "#other", reason="points at another element",
                            manager_entries=log[2:3]),
              journal_event("footer", NO_SUGGESTION, step="veo el pie <b>de página</b>", passed=False),
              journal_event("username", HEALED, "#user", source=REPLAY)]
    changes = [SelectorChange("pages/login.yaml", "login_button", "#login_button-old", "#login-submit",
                              status="proposed")]
    report = build_report(run_id=run_id, generated_at="2026-03-01T10:20:00", events=events, healing_log=log,
                          report_entries=[report_entry(entry) for entry in log], usage=usage, changes=changes,
                          patch="--- a/pages/login.yaml\n+++ b/pages/login.yaml\n@@ -1 +1 @@\n-a\n+b\n",
                          failures=[{"feature": "Acceso", "scenario": "Entro", "screenshot": "", "trace": ""}])
    return folder, report


def test_every_attempt_is_a_row_and_the_totals_add_up(tmp_path):
    _, report = sample_run(tmp_path)
    rows = [(a["page_object_key"] or a["element"], a["outcome"], a["source"], len(a["suggestions"]))
            for a in report["attempts"]]
    assert rows == [("login_button", HEALED, AI, 2), ("notice", REFUSED, AI, 1), ("footer", NO_SUGGESTION, AI, 0),
                    ("username", HEALED, REPLAY, 0), ("menu", HEALED, AI, 1)]
    assert report["attempts"][-1]["via_locator"] is False
    assert report["attempts"][0]["suggestions"][0]["message"] == "message for #btn-mobile"
    totals = report["totals"]
    assert totals["attempts"] == 5 == totals[HEALED] + totals[REFUSED] + totals[NO_SUGGESTION]
    assert totals["attempts"] == sum(totals["sources"].values())
    assert totals["attempts"] == totals["scenario_passed"] + totals["scenario_failed"] + totals["scenario_unknown"]
    assert (totals["suggestions_tried"], totals["suggestions_verified"], totals["suggestions_rejected"]) == (4, 3, 1)
    assert totals["success_rate"] == "60.0%"


def test_the_page_shows_each_row_with_file_key_picture_and_result(page, tmp_path):
    folder, report = sample_run(tmp_path, usage={"input_tokens": 1200, "output_tokens": 30, "requests": 3})
    replayed = report["attempts"][3]
    replayed["suggestions"] = [{**log_entry("#username-old", "#user", True), "message": ""}]
    html_path = folder.write(report, render_html)
    page.goto(html_path.as_uri())
    rows = page.locator("#attempts tbody tr")
    assert rows.count() == 5
    first = rows.nth(0).locator("td").all_inner_texts()
    assert first[:7] == ["Healed\nai", "pages/login.yaml→login_button", "#login_button-old",
                         "#login-submit\n2 AI suggestion(s) tried", 'hago click en "Entrar"', "Entro", "Acceso"]
    assert first[7].startswith("Passed\n")
    assert page.locator("#attempts img.element").evaluate("img => img.naturalWidth") == 1  # the picture loads
    assert rows.nth(1).locator("td").nth(3).inner_text() == "#other\npoints at another element\n1 AI suggestion(s) tried"
    assert rows.nth(2).locator("td").nth(7).inner_text().startswith("Failed\n")
    assert rows.nth(3).locator("td").nth(3).inner_text() == "#user\n1 selector(s) tried"  # no AI asked
    # Markup in a value is shown as text, never rendered.
    assert rows.nth(2).locator("td").nth(4).inner_text() == "veo el pie <b>de página</b>"
    assert page.locator("td b").all_inner_texts() == ["login_button", "notice", "footer", "username", "menu",
                                                      "login_button"]
    totals = dict(zip(page.locator(".card .label").all_inner_texts(), page.locator(".card .value").all_inner_texts()))
    assert {key: totals[key] for key in ("ATTEMPTS", "HEALED", "REFUSED", "NO SUGGESTION", "SUCCESS RATE",
                                         "AI TOKENS IN / OUT", "AI REQUESTS")} == {
        "ATTEMPTS": "5", "HEALED": "3", "REFUSED": "1", "NO SUGGESTION": "1",
        "SUCCESS RATE": "60.0%", "AI TOKENS IN / OUT": "1200 / 30", "AI REQUESTS": "3"}
    assert page.locator("#patch .add").inner_text() == "+b\n"
    assert (tmp_path / page.locator("#patch-file").get_attribute("href")).read_text(encoding="utf-8") == \
        report["page_objects"]["patch"]
    assert page.locator("#failures tbody tr").count() == 1


def test_json_is_versioned_and_read_back(tmp_path):
    folder, report = sample_run(tmp_path)
    folder.write(report, render_html)
    run_file = tmp_path / "healing_report-20260301-101500-aaaaaa.json"
    data = read_report(run_file)
    assert data == read_report(tmp_path / JSON_NAME) == json.loads(json.dumps(report))
    assert (data["format"], data["version"]) == ("tervana-healing-report", FORMAT_VERSION)
    newer = {**data, "version": FORMAT_VERSION + 1}
    run_file.write_text(json.dumps(newer), encoding="utf-8")
    with pytest.raises(ValueError, match="newer"):
        read_report(run_file)
    run_file.write_text('{"total_attempts": 0}', encoding="utf-8")
    with pytest.raises(ValueError, match="not a healing report"):
        read_report(run_file)


class Usage:
    input_tokens, output_tokens, requests = 10, 2, 1


@pytest.mark.parametrize("usage, expected", [
    (None, None), (Usage(), {"input_tokens": 10, "output_tokens": 2, "requests": 1}),
    ({"input_tokens": 5, "requests": 1}, {"input_tokens": 5, "output_tokens": 0, "requests": 1}),
])
def test_token_usage_is_read_from_an_object_or_a_mapping(tmp_path, usage, expected):
    assert sample_run(tmp_path, usage=usage)[1]["token_usage"] == expected


def test_a_run_without_healings_says_so(page, tmp_path):
    report = build_report(run_id="r", generated_at="2026-03-01T10:20:00")
    assert report["totals"]["attempts"] == 0 and report["totals"]["success_rate"] == "N/A"
    page.set_content(render_html(report))
    assert page.locator("tbody tr").count() == 0
    assert "No selector needed healing" in page.inner_text("main")


def test_merge_adds_runs_up_and_makes_one_patch(tmp_path):
    project = tmp_path / "project"
    (project / "pages").mkdir(parents=True)
    (project / "pages" / "login.yaml").write_text(
        'elements:\n  login_button: "#login_button-old"\n  notice: "#notice-old"\n', encoding="utf-8")
    shards = []
    for number, key in enumerate(["login_button", "notice"]):
        folder, report = sample_run(tmp_path / f"shard{number}", run_id=f"2026030{number + 1}-101500-aaaaaa",
                                    usage={"input_tokens": 100, "output_tokens": 10, "requests": 1})
        report["page_objects"]["changes"] = [
            SelectorChange("pages/login.yaml", key, f"#{key}-old", f"#{key}-new").to_dict()]
        folder.write(report, render_html)
        shards.append(tmp_path / f"shard{number}")
    out = tmp_path / "merged"
    completed = subprocess.run(
        [sys.executable, "-m", "tervana_framework", "report", "merge", *map(str, shards), str(shards[0]),
         "--out", str(out), "--root", str(project)], capture_output=True, text=True,
        env={"PYTHONPATH": PACKAGE_PYTHONPATH, "PATH": ""}, timeout=60)
    assert completed.returncode == 0, completed.stderr
    assert f"Merged self-healing report: {out / 'healing_report.html'}" in completed.stdout
    merged = read_report(out / JSON_NAME)
    assert [run["run_id"] for run in merged["runs"]] == ["20260301-101500-aaaaaa", "20260302-101500-aaaaaa"]
    assert merged["totals"]["attempts"] == 10 == sum(merged["totals"][o] for o in (HEALED, REFUSED, NO_SUGGESTION))
    assert merged["totals"]["suggestions_tried"] == 8 and merged["totals"]["failed_scenarios"] == 2
    assert merged["token_usage"] == {"input_tokens": 200, "output_tokens": 20, "requests": 2}
    assert {a["run_id"] for a in merged["attempts"]} == {"20260301-101500-aaaaaa", "20260302-101500-aaaaaa"}
    patch = merged["page_objects"]["patch"]
    assert (out / merged["page_objects"]["patch_file"]).read_text(encoding="utf-8") == patch
    assert patch.count("--- a/pages/login.yaml") == 1
    assert '+  login_button: "#login_button-new"' in patch and '+  notice: "#notice-new"' in patch
    for run_id in ("20260301-101500-aaaaaa", "20260302-101500-aaaaaa"):  # pictures came along
        assert (out / run_id / "elements" / "login-login_button.png").read_bytes() == PIXEL
    assert merge_reports([merged], project)["totals"] == merged["totals"]  # merging a merge changes nothing
    again = tmp_path / "again"  # the merged report given along with the runs it holds: each run once
    completed = subprocess.run(
        [sys.executable, "-m", "tervana_framework", "report", "merge", str(shards[1]), str(out), "--out",
         str(again), "--root", str(project)], capture_output=True, text=True,
        env={"PYTHONPATH": PACKAGE_PYTHONPATH, "PATH": ""}, timeout=60)
    assert completed.returncode == 0, completed.stderr
    assert read_report(again / JSON_NAME)["totals"] == merged["totals"]


@pytest.mark.parametrize("arguments, message", [
    (["report", "merge", "nowhere", "--out", "out"], "nowhere: no such report folder"),
    (["report", "merge", ".", "--out", "out"], "no healing report in this folder"),
])
def test_merge_explains_what_is_missing(tmp_path, arguments, message):
    completed = subprocess.run([sys.executable, "-m", "tervana_framework", *arguments], cwd=tmp_path,
                               capture_output=True, text=True, env={"PYTHONPATH": PACKAGE_PYTHONPATH, "PATH": ""}, timeout=60)
    assert completed.returncode == 2 and message in completed.stderr
