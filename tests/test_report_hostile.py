"""A report whose every value is hostile, from a run or from a tampered JSON file, and a merge
given symlinks, files outside the project and malformed reports."""

import json
import subprocess
import sys

import pytest

from behave_runs import PACKAGE_PYTHONPATH, run_behave, write_project
from service_stand_ins import OPENAI, Scripted, stand_in  # noqa: F401 - fixture
from test_healing_report import PIXEL, sample_run
from tervana_framework.core.reporting.healing_report import JSON_NAME, read_report, render_html
from tervana_framework.core.reporting.safe_text import link, visible

SCRIPT = 'x"><img src=x onerror="window.pwned=1"><script>window.pwned=1</script>'
HOSTILE = [SCRIPT, "' onmouseover='window.pwned=1' x='", "</style><script>window.pwned=1</script>",
           "javascript:window.pwned=1", "\x1b[31mred\x07\x00 \u202eevil\u2066", "W" * 20000]
BAD_LINKS = ["javascript:window.pwned=1", "/etc/passwd", "../outside.png", "data:text/html,x", "C:\\x.png",
             "run/../../x.png", " run/x.png", "//host/x.png", "run/x\n.png"]


def hostile_report(tmp_path, value: str) -> dict:
    """A run's report with `value` in every text a page, a reply or a file can set."""
    folder, report = sample_run(tmp_path)
    for attempt in report["attempts"]:
        for key in ("outcome", "source", "element", "original_selector", "healed_selector", "reason",
                    "page_object_file", "page_object_key", "step", "scenario", "feature", "timestamp"):
            attempt[key] = value
        attempt["suggestions"] = [{"suggested_selector": value, "success": True, "message": value}]
        attempt["screenshot"] = "javascript:window.pwned=1"
    report["failures"] = [{"feature": value, "scenario": value, "screenshot": "javascript:window.pwned=1",
                           "trace": "javascript:window.pwned=1"}]
    report["page_objects"]["changes"] = [{"file": value, "key": value, "old": value, "new": value,
                                          "status": value, "note": value}]
    report["page_objects"]["patch"] = f"--- a/{value}\n+++ b/{value}\n@@ -1 +1 @@\n-{value}\n+{value}\n"
    report["page_objects"]["patch_file"] = "javascript:window.pwned=1"
    report["runs"][0] = {"run_id": value, "generated_at": value}
    return report


def assert_harmless(page, path):
    dialogs = []

    def record(dialog):
        dialogs.append(dialog.message)
        dialog.dismiss()
    page.on("dialog", record)
    page.goto(path.as_uri())
    page.remove_listener("dialog", record)
    assert page.evaluate("() => window.pwned") is None and dialogs == []
    assert page.locator("script, main img:not(.element), [onerror], [onmouseover]").count() == 0
    for element in page.locator("a[href], img[src]").all():
        target = element.get_attribute("href") or element.get_attribute("src")
        assert ":" not in target and not target.startswith("/"), target
    # Long values wrap: the page is never much wider than the window.
    assert page.evaluate("() => document.documentElement.scrollWidth <= window.innerWidth + 1")


@pytest.mark.parametrize("value", HOSTILE, ids=["markup", "attribute", "style", "scheme", "controls", "long"])
def test_a_hostile_run_and_its_merge_open_with_no_script_run(page, tmp_path, value):
    report = hostile_report(tmp_path / "run", value)
    (tmp_path / "run" / "healing_report-x.json").write_text(json.dumps(report), encoding="utf-8")
    html = tmp_path / "run" / "page.html"
    html.write_text(render_html(report), encoding="utf-8")
    assert_harmless(page, html)
    out = tmp_path / "merged"
    completed = merge(tmp_path / "run", "--out", out, cwd=tmp_path)
    assert completed.returncode == 0, completed.stderr
    assert_harmless(page, out / "healing_report.html")
    if value.startswith("\x1b"):  # invisible characters are shown as escapes, in the page and the console
        assert "\\x1b[31mred\\x07\\x00 \\u202eevil\\u2066" in page.locator("#attempts").inner_text()
        assert "\u202e" not in page.content() and "\x1b" not in page.content()


@pytest.mark.parametrize("path", BAD_LINKS)
def test_only_relative_files_of_the_report_folder_are_links(path):
    assert link(path) is None
    assert link("20260301-aaaa/elements/a b#1.png") == "20260301-aaaa/elements/a%20b%231.png"


def test_invisible_characters_are_shown_and_text_kept():
    assert visible("a\tb\nc\x00\x9b\u200f\ufeff\ud800é") == "a\tb\nc\\x00\\x9b\\u200f\\ufeff\\ud800é"


def test_report_rows_say_why_and_pictures_stay_readable(page, tmp_path):
    folder, report = sample_run(tmp_path)
    wide, relative = folder.asset("elements", "wide", ".png")
    page.set_viewport_size({"width": 1264, "height": 19})
    page.set_content("<div style='background:#000;height:19px'></div>")
    wide.write_bytes(page.screenshot())
    report["attempts"][0]["screenshot"] = relative
    report["failures"][0]["screenshot"] = relative
    page.set_viewport_size({"width": 1280, "height": 720})
    page.goto(folder.write(report, render_html).as_uri())
    picture = page.locator("#attempts img.element")
    assert picture.evaluate("img => [img.naturalHeight, img.getBoundingClientRect().height]") == [19, 19]
    assert picture.get_attribute("alt") == "the element login_button after healing"
    assert page.locator("#failures img").get_attribute("alt") == "the page when the scenario Entro failed"
    refused = page.locator("#attempts tbody tr").nth(1)
    assert "verified" not in refused.inner_text()
    assert "refused by the guard" in refused.locator("details").text_content()


def merge(*arguments, cwd):
    return subprocess.run([sys.executable, "-m", "tervana_framework", "report", "merge", *map(str, arguments)],
                          cwd=cwd, capture_output=True, text=True, env={"PYTHONPATH": PACKAGE_PYTHONPATH, "PATH": ""},
                          timeout=60)


def test_merge_follows_no_symlink_out_of_a_source_or_into_out(tmp_path):
    secret = tmp_path / "secret.png"
    secret.write_bytes(b"secret")
    folder, report = sample_run(tmp_path / "run")
    linked, relative = folder.asset("elements", "linked", ".png")
    linked.symlink_to(secret)
    report["attempts"][1]["screenshot"] = relative
    folder.write(report, render_html)
    (tmp_path / "run" / "healing_report-zz.json").symlink_to(tmp_path / "elsewhere.json")
    (tmp_path / "elsewhere.json").write_text("not read", encoding="utf-8")
    out, outside = tmp_path / "merged", tmp_path / "outside"
    outside.mkdir()
    out.mkdir()
    (out / folder.run_id).symlink_to(outside, target_is_directory=True)  # a trap inside --out
    completed = merge(tmp_path / "run", "--out", out, cwd=tmp_path)
    assert completed.returncode == 0, completed.stderr
    assert list(outside.iterdir()) == []
    assert not (out / folder.run_id).is_symlink()
    copied = out / report["attempts"][0]["screenshot"]
    assert copied.read_bytes() == PIXEL and not (out / relative).exists()
    merged = read_report(out / JSON_NAME)
    assert merged["attempts"][1]["screenshot"] == ""  # no link to what was not copied
    assert len(merged["runs"]) == 1


def test_merge_reads_no_page_object_outside_the_project(tmp_path):
    project, outside = tmp_path / "project", tmp_path / "outside.yaml"
    (project / "pages").mkdir(parents=True)
    outside.write_text("elements:\n  login_button: '#login_button-old'\n", encoding="utf-8")
    (project / "pages" / "linked.yaml").symlink_to(outside)
    (project / "pages" / "broken.yaml").write_text("elements: [\n  SECRET_LINE: x\n", encoding="utf-8")
    folder, report = sample_run(tmp_path / "run")
    report["page_objects"]["changes"] = [
        {"file": name, "key": "login_button", "old": "#login_button-old", "new": "#new"}
        for name in (str(outside), "../outside.yaml", "pages/linked.yaml", "pages/broken.yaml")]
    folder.write(report, render_html)
    completed = merge(tmp_path / "run", "--out", tmp_path / "merged", "--root", project, cwd=tmp_path)
    assert completed.returncode == 0, completed.stderr
    merged = read_report(tmp_path / "merged" / JSON_NAME)
    notes = [change["note"] for change in merged["page_objects"]["changes"]]
    assert notes[:3] == ["the file is outside the project folder (--root)"] * 3
    assert notes[3].startswith("not valid YAML") and "SECRET_LINE" not in notes[3]
    assert merged["page_objects"]["patch"] == ""


def malformed(report: dict) -> dict:
    return {
        "not json": b"{not json",
        "not utf-8": b'{"format": "\xff"}',
        "a list": b"[1, 2]",
        "deep": b"[" * 100000,
        "text version": json.dumps({**report, "version": "2"}).encode(),
        "no runs": json.dumps({**report, "runs": []}).encode(),
        "attempts not a list": json.dumps({**report, "attempts": {"a": 1}}).encode(),
        "attempt a number": json.dumps({**report, "attempts": [3]}).encode(),
        "outcome a list": json.dumps({**report, "attempts": [{**report["attempts"][0], "outcome": []}]}).encode(),
        "suggestions text": json.dumps({**report, "attempts": [{**report["attempts"][0],
                                                                "suggestions": "x"}]}).encode(),
        "usage text": json.dumps({**report, "token_usage": {"requests": "3"}}).encode(),
        "changes broken": json.dumps({**report, "page_objects": {"changes": [{"file": 1}]}}).encode(),
        "surrogate": json.dumps({**report, "failures": [{"scenario": "\ud800", "feature": ""}]}).encode(),
        "no page objects": json.dumps({key: v for key, v in report.items() if key != "page_objects"}).encode(),
    }


def test_a_malformed_report_gives_one_line_naming_the_file(tmp_path):
    _, report = sample_run(tmp_path / "run")
    report = json.loads(json.dumps(report))
    for name, data in malformed(report).items():
        source = tmp_path / name.replace(" ", "_")
        source.mkdir()
        (source / "healing_report-x.json").write_bytes(data)
        completed = merge(source, "--out", tmp_path / "out", cwd=tmp_path)
        lines = completed.stderr.splitlines()
        assert completed.returncode == 2 and len(lines) == 1, (name, completed.stderr)
        assert lines[0].startswith(f"error: {source / 'healing_report-x.json'}: "), (name, lines)



def test_a_healing_line_on_the_console_is_one_line_with_controls_escaped():
    from tervana_framework.core.shared.healing_events import HEALED, HealingEvent
    from tervana_framework.core.reporting.healing_lines import healing_line
    event = HealingEvent(element="login.user", original_selector="#a\x1b]0;title\x07\nb", outcome=HEALED,
                         healed_selector="#x\u202e" + "y" * 5000, page_object_file="pages/login.yaml",
                         page_object_key="user")
    line = healing_line(event)
    assert line.startswith("Self-healing: pages/login.yaml -> user: '#a\\x1b]0;title\\x07\\nb' healed to '#x\\u202e")
    assert line.endswith("... (4708 more characters)' (ai)") and len(line) < 1000


# A project whose names, selectors and AI replies are hostile, run for real: behave, Chromium and
# a loopback stand-in of an AI service.
WIDE = "W" * 20000
IMG = 'x"><img src=x onerror=alert(1)>'
CONTROLS = "\x1b[31mred\x07 \u202eevil\u2066"
HOSTILE_FEATURE = f"""\
Feature: Pago </style><script>window.pwned=1</script>

  Scenario: Pago <script>window.pwned=1</script> {IMG} {CONTROLS}
    Given the payment page
    When I click "checkout.pay_button"

  Scenario: {WIDE}
    Given the payment page
    When I click "checkout.{IMG}"

  Scenario: javascript:alert(1)
    Given the payment page
    When I click "checkout.total"
"""
HOSTILE_PAGE = f"""\
page: checkout
elements:
  pay_button: "[data-x='\\"><script>window.pwned=1</script>']"
  '{IMG}': "#gone"
  total: "#old-total"
"""
HOSTILE_STEPS = '''\
from behave import given, when


@given("the payment page")
def payment_page(context):
    context.page.set_content("<button id='pay-now'>Pagar</button><p id='total-now'>10</p>")


@when('I click "{element}"')
def click(context, element):
    context.element_locator.click(element)
'''
# The replies in the order the scenarios ask: one with invisible characters, one of 1 MB, then
# two that pass the selector test, find nothing and are written to break out of an attribute.
QUOTING = "[title='x\" onmouseover=\"alert(1)\" x=\"']"
HOSTILE_REPLIES = ["#pay\x1b\x07\x00\u202e-now", "#a" * 500_000, "javascript:alert(1)", QUOTING]


@pytest.fixture
def hostile_run(stand_in, tmp_path):  # noqa: F811
    stand_in.script(*(Scripted(body=OPENAI.text(reply)) for reply in HOSTILE_REPLIES))
    project = write_project(tmp_path / "project", {
        "features/environment.py": "from tervana_framework.stephook import *  # noqa\n",
        "features/steps/steps.py": HOSTILE_STEPS, "features/pay.feature": HOSTILE_FEATURE,
        "pages/checkout.yaml": HOSTILE_PAGE})
    result = run_behave(project, {
        "SELF_HEALING_ENABLED": "true", "AI_PROVIDER": "openai", "OPENAI_MODEL": "test-model",
        "AI_TIMEOUT_S": "10", "AI_MAX_RETRIES": "0", **OPENAI.env(stand_in.url, "sk-test-key"),
        "SELECTOR_TIMEOUT_MS": "2000", "SELF_HEALING_AUTO_UPDATE_POM": "true", "SCREENSHOT_ON_FAILURE": "true",
        "REPORT_DIR": "reports"})
    (report_json,) = (project / "reports").glob("healing_report-*.json")
    return result, report_json


def test_a_run_with_every_hostile_string_opens_with_no_script_run(page, hostile_run, tmp_path):
    result, report_json = hostile_run
    assert result.returncode == 1, result.output  # the last two scenarios find nothing
    assert report_json.stat().st_size < 300_000  # the 1 MB reply is nowhere in it
    report = read_report(report_json)
    assert [(a["page_object_key"], a["outcome"]) for a in report["attempts"]] == [
        ("pay_button", "healed"), (IMG, "no_suggestion"), ("total", "no_suggestion")], result.output
    assert {s["suggested_selector"] for s in report["attempts"][2]["suggestions"]} == {"javascript:alert(1)", QUOTING}
    assert [len(failure["scenario"]) for failure in report["failures"]] == [20000, 19]
    assert report["ai_service"]["long_replies"] == 1

    assert_harmless(page, report_json.with_suffix(".html"))
    assert page.locator("#ai-service").inner_text() == "AI service: 1 reply(ies) too long to be a selector."
    shown = page.locator("#attempts").inner_text()
    assert "\\x1b[31mred\\x07 \\u202eevil\\u2066" in shown and IMG in shown
    assert not any(char in page.content() for char in "\x1b\x07\x00\u202e\u2066")
    assert page.locator("#failures img").count() == 2  # the failure pictures, linked inside the folder

    # A merge of that run with a copy tampered with by hand opens the same way.
    tampered = json.loads(report_json.read_text(encoding="utf-8"))
    tampered["runs"][0]["run_id"] = "tampered"
    for attempt in tampered["attempts"]:
        attempt.update(outcome=SCRIPT, screenshot="javascript:alert(1)")
    (tmp_path / "tampered").mkdir()
    (tmp_path / "tampered" / "healing_report-t.json").write_text(json.dumps(tampered), encoding="utf-8")
    completed = merge(report_json.parent, tmp_path / "tampered", "--out", tmp_path / "merged", cwd=tmp_path)
    assert completed.returncode == 0, completed.stderr
    assert_harmless(page, tmp_path / "merged" / "healing_report.html")
    assert page.locator("#attempts tbody tr").count() == 6
