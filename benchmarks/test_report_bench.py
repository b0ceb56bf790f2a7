"""Benchmark of the end-of-run report for a large run, with pytest-benchmark:

    .venv/bin/python -m pytest benchmarks/test_report_bench.py --benchmark-only

5000 healing attempts, each with two AI suggestions in the manager's log (which each event
carries, as the locator records them), built into the report's data and rendered as HTML.
Placing each event's entries is linear, so this stays well under a second.
"""

from tervana_framework.core.shared.healing_events import HEALED, HealingEvent
from tervana_framework.core.reporting.healing_report import build_report, render_html

ATTEMPTS = 5000


def large_run():
    events, log = [], []
    for number in range(ATTEMPTS):
        key, old = f"field{number}", f"#old-{number}"
        entries = [{"timestamp": "2026-03-01T10:15:00", "feature": "f", "scenario": f"s{number % 50}",
                    "step": "step", "element_name": key, "action": "click", "original_selector": old,
                    "suggested_selector": suggestion, "page_url": "http://127.0.0.1/", "success": success}
                   for suggestion, success in ((f"#wrong-{number}", False), (f"#new-{number}", True))]
        log += entries
        events.append(HealingEvent(element=f"page.{key}", original_selector=old, outcome=HEALED,
                                   healed_selector=f"#new-{number}", page_object_file="pages/page.yaml",
                                   page_object_key=key, step="step", scenario=f"s{number % 50}", feature="f",
                                   scenario_passed=True, manager_entries=entries))
    return events, log


def test_build_and_render_a_large_report(benchmark):
    events, log = large_run()

    def report():
        data = build_report(run_id="r", generated_at="2026-03-01T10:20:00", events=events, healing_log=log)
        return data, render_html(data)

    data, html = benchmark(report)
    assert data["totals"]["attempts"] == ATTEMPTS and data["totals"]["suggestions_tried"] == 2 * ATTEMPTS
    assert all(len(attempt["suggestions"]) == 2 for attempt in data["attempts"])
    assert html.count('<tr class="attempt healed">') == ATTEMPTS
