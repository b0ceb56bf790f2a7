"""The demo project runs green and heals its one outdated selector."""

import json
from pathlib import Path

from behave_runs import run_behave

DEMO = Path(__file__).resolve().parent.parent / "examples" / "demo"


def test_demo_passes_and_reports_the_healed_login_button(tmp_path):
    result = run_behave(DEMO, {"REPORT_DIR": str(tmp_path), "SELF_HEALING_STORE": str(tmp_path / "healing.sqlite")})
    assert result.returncode == 0, result.output
    assert "3 scenarios passed, 0 failed" in result.output
    report = json.loads((tmp_path / "healing_report.json").read_text(encoding="utf-8"))
    healed = [entry for entry in report["healings"] if entry["success"]]
    assert [(entry["element_name"], entry["original_selector"], entry["suggested_selector"])
            for entry in healed] == [("login_button", "#btn-login", "#login-submit")]
    assert (tmp_path / "healing_report.html").is_file()
    # The run names its own report; healing_report.html is the latest run's copy.
    (run_report,) = tmp_path.glob("healing_report-*.html")
    assert f"Self-healing report: {run_report}" in result.output
