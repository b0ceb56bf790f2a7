"""The healing report: one self-contained HTML page and the same data as JSON.

Input is the healing manager's summary: totals, rate and one log entry per selector tried
on the page. Every value is HTML-escaped; the page needs no network or external files.
"""

import json
from datetime import datetime
from html import escape
from pathlib import Path

HTML_NAME = "healing_report.html"
JSON_NAME = "healing_report.json"

_CSS = """
:root { --ink:#1f2937; --muted:#6b7280; --line:#e5e7eb; --ok:#047857; --ok-bg:#d1fae5;
        --bad:#b91c1c; --bad-bg:#fee2e2; --accent:#4f46e5; }
* { box-sizing: border-box; }
body { margin:0; font:14px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;
       color:var(--ink); background:#f3f4f6; }
header { background:linear-gradient(90deg,#312e81,var(--accent)); color:#fff; padding:24px 32px; }
header h1 { margin:0; font-size:22px; font-weight:600; }
header p { margin:4px 0 0; opacity:.8; }
main { padding:24px 32px; }
.cards { display:grid; grid-template-columns:repeat(auto-fit,minmax(160px,1fr)); gap:16px; margin-bottom:24px; }
.card { background:#fff; border-radius:10px; padding:16px 20px; box-shadow:0 1px 2px rgba(0,0,0,.06); }
.card .label { color:var(--muted); font-size:12px; text-transform:uppercase; letter-spacing:.05em; }
.card .value { font-size:28px; font-weight:700; }
.card.ok .value { color:var(--ok); } .card.bad .value { color:var(--bad); }
table { width:100%; border-collapse:collapse; background:#fff; border-radius:10px; overflow:hidden;
        box-shadow:0 1px 2px rgba(0,0,0,.06); }
th { text-align:left; font-size:12px; text-transform:uppercase; letter-spacing:.04em; color:var(--muted);
     background:#f9fafb; padding:10px 12px; border-bottom:1px solid var(--line); }
td { padding:10px 12px; border-bottom:1px solid var(--line); vertical-align:top; }
tr:last-child td { border-bottom:none; }
code { font:12px/1.4 ui-monospace,SFMono-Regular,Menlo,monospace; background:#f3f4f6; padding:2px 6px;
       border-radius:4px; word-break:break-all; }
.badge { display:inline-block; padding:2px 10px; border-radius:999px; font-size:12px; font-weight:600; }
.badge.healed { color:var(--ok); background:var(--ok-bg); }
.badge.failed { color:var(--bad); background:var(--bad-bg); }
.muted { color:var(--muted); font-size:12px; }
.empty { background:#fff; border-radius:10px; padding:32px; text-align:center; color:var(--muted); }
"""

_COLUMNS = ("Status", "Element", "Original selector", "Suggested selector", "Step", "Scenario",
            "Feature", "Time")


def write_healing_report(summary: dict, report_dir: Path, generated_at: datetime | None = None) -> Path:
    """Write both files into report_dir and return the HTML file's path."""
    report_dir = Path(report_dir)
    report_dir.mkdir(parents=True, exist_ok=True)
    generated = (generated_at or datetime.now()).isoformat(timespec="seconds")
    data = {"generated_at": generated, **{key: summary.get(key) for key in
            ("total_attempts", "successful", "failed", "success_rate")},
            "healings": list(summary.get("healings") or [])}
    (report_dir / JSON_NAME).write_text(json.dumps(data, indent=2, ensure_ascii=False), encoding="utf-8")
    html_path = report_dir / HTML_NAME
    html_path.write_text(render_html(data), encoding="utf-8")
    return html_path


def render_html(data: dict) -> str:
    healings = data["healings"]
    body = _table(healings) if healings else '<div class="empty">No selector needed healing in this run.</div>'
    return (
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        f"<title>Self-healing report</title><style>{_CSS}</style></head><body>"
        f"<header><h1>Self-healing report</h1><p>Generated {_e(data['generated_at'])}</p></header>"
        f"<main>{_cards(data)}{body}</main></body></html>\n"
    )


def _cards(data: dict) -> str:
    cards = [("Attempts", data["total_attempts"], ""), ("Healed", data["successful"], "ok"),
             ("Failed", data["failed"], "bad"), ("Success rate", data["success_rate"], "")]
    return '<section class="cards">' + "".join(
        f'<div class="card {kind}" data-total="{_e(label)}"><div class="label">{_e(label)}</div>'
        f'<div class="value">{_e(value)}</div></div>' for label, value, kind in cards) + "</section>"


def _table(healings: list[dict]) -> str:
    head = "".join(f"<th>{name}</th>" for name in _COLUMNS)
    return f"<table><thead><tr>{head}</tr></thead><tbody>{''.join(map(_row, healings))}</tbody></table>"


def _row(entry: dict) -> str:
    status = "healed" if entry.get("success") else "failed"
    cells = [
        f'<span class="badge {status}">{"Healed" if status == "healed" else "Rejected"}</span>',
        _e(entry.get("element_name")) + f'<div class="muted">{_e(entry.get("action"))}</div>',
        f"<code>{_e(entry.get('original_selector'))}</code>",
        f"<code>{_e(entry.get('suggested_selector'))}</code>",
        _e(entry.get("step")),
        _e(entry.get("scenario")),
        _e(entry.get("feature")),
        _e(_when(entry.get("timestamp"))) + f'<div class="muted">{_e(entry.get("page_url"))}</div>',
    ]
    return f'<tr class="healing {status}">' + "".join(f"<td>{cell}</td>" for cell in cells) + "</tr>"


def _when(timestamp) -> str:
    """ISO time without microseconds, easier to read in a table."""
    return str(timestamp or "")[:19].replace("T", " ")


def _e(value) -> str:
    return escape("" if value is None else str(value), quote=True)
