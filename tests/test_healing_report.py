import json
from datetime import datetime

from tervana_framework.core.healing_report import JSON_NAME, write_healing_report


def entry(success, original, suggested, step):
    return {"timestamp": "2026-03-01T10:15:00.123456", "feature": "Acceso", "scenario": "Entro",
            "step": step, "element_name": "login_button", "action": "hacer click en el elemento",
            "original_selector": original, "suggested_selector": suggested,
            "page_url": "http://127.0.0.1:8000/login.html", "success": success}


SUMMARY = {
    "total_attempts": 2, "successful": 1, "failed": 1, "success_rate": "50.0%",
    "healings": [
        entry(False, "#btn-login", "#btn-login-mobile", "hago click en <b>Entrar</b>"),
        entry(True, "#btn-login", 'button:has-text("Entrar") >> nth=1', 'hago click en "Entrar"'),
    ],
}


def test_report_shows_totals_and_one_row_per_attempt(page, tmp_path):
    html_path = write_healing_report(SUMMARY, tmp_path / "reports", datetime(2026, 3, 1, 10, 20))
    page.goto(html_path.as_uri())
    rows = page.locator("tbody tr")
    assert rows.count() == 2
    cells = [rows.nth(i).locator("td").all_inner_texts() for i in range(2)]
    assert [row[0] for row in cells] == ["Rejected", "Healed"]
    assert cells[1][2:7] == ["#btn-login", 'button:has-text("Entrar") >> nth=1', 'hago click en "Entrar"',
                             "Entro", "Acceso"]
    # Markup in a value is shown as text, never rendered.
    assert cells[0][4] == "hago click en <b>Entrar</b>"
    assert page.locator("td b").count() == 0
    totals = dict(zip(page.locator(".card .label").all_inner_texts(),
                      page.locator(".card .value").all_inner_texts()))
    assert totals == {"ATTEMPTS": "2", "HEALED": "1", "FAILED": "1", "SUCCESS RATE": "50.0%"}


def test_json_holds_the_same_data(tmp_path):
    write_healing_report(SUMMARY, tmp_path)
    data = json.loads((tmp_path / JSON_NAME).read_text(encoding="utf-8"))
    assert data["success_rate"] == "50.0%"
    assert data["healings"] == SUMMARY["healings"]


def test_a_run_without_healings_says_so(page, tmp_path):
    empty = {"total_attempts": 0, "successful": 0, "failed": 0, "success_rate": "N/A", "healings": []}
    page.goto(write_healing_report(empty, tmp_path).as_uri())
    assert page.locator("tbody tr").count() == 0
    assert "No selector needed healing" in page.inner_text("main")
