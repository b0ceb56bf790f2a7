"""The report as one self-contained HTML page (inline CSS, no scripts, no network).

Every value is escaped for where it goes (safe_text): text, attribute or link. Pictures and
traces are linked by their paths relative to the report's folder, so the page works wherever
the folder is copied; a path that leads anywhere else is shown, never linked. Long values wrap.
"""

from ...shared.healing_events import AI, HEALED, NO_SUGGESTION, REFUSED
from .. import safe_text

_CSS = """
:root { --ink:#1f2937; --muted:#6b7280; --line:#e5e7eb; --ok:#047857; --ok-bg:#d1fae5;
        --bad:#b91c1c; --bad-bg:#fee2e2; --warn:#92400e; --warn-bg:#fef3c7; --accent:#4f46e5; }
* { box-sizing: border-box; }
body { margin:0; font:14px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;
       color:var(--ink); background:#f3f4f6; }
header { background:linear-gradient(90deg,#312e81,var(--accent)); color:#fff; padding:24px 32px; }
header h1 { margin:0; font-size:22px; font-weight:600; }
header p { margin:4px 0 0; opacity:.8; }
main { padding:24px 32px; }
h2 { font-size:16px; margin:32px 0 12px; }
.cards { display:grid; grid-template-columns:repeat(auto-fit,minmax(150px,1fr)); gap:16px; margin-bottom:24px; }
.card { background:#fff; border-radius:10px; padding:16px 20px; box-shadow:0 1px 2px rgba(0,0,0,.06); }
.card .label { color:var(--muted); font-size:12px; text-transform:uppercase; letter-spacing:.05em; }
.card .value { font-size:28px; font-weight:700; }
.card.ok .value { color:var(--ok); } .card.bad .value { color:var(--bad); } .card.warn .value { color:var(--warn); }
.banner { border-radius:10px; padding:12px 16px; margin-bottom:16px; font-weight:600; }
.banner.bad { color:var(--bad); background:var(--bad-bg); } .banner.ok { color:var(--ok); background:var(--ok-bg); }
.banner.warn { color:var(--warn); background:var(--warn-bg); }
table { width:100%; border-collapse:collapse; background:#fff; border-radius:10px; overflow:hidden;
        box-shadow:0 1px 2px rgba(0,0,0,.06); }
th { text-align:left; font-size:12px; text-transform:uppercase; letter-spacing:.04em; color:var(--muted);
     background:#f9fafb; padding:10px 12px; border-bottom:1px solid var(--line); }
td { padding:10px 12px; border-bottom:1px solid var(--line); vertical-align:top; overflow-wrap:anywhere; }
header p, .muted, .banner, details li { overflow-wrap:anywhere; }
tr:last-child td { border-bottom:none; }
code { font:12px/1.4 ui-monospace,SFMono-Regular,Menlo,monospace; background:#f3f4f6; padding:2px 6px;
       border-radius:4px; word-break:break-all; }
.badge { display:inline-block; padding:2px 10px; border-radius:999px; font-size:12px; font-weight:600;
         overflow-wrap:anywhere; }
.wide { overflow-x:auto; }
.badge.healed, .badge.passed { color:var(--ok); background:var(--ok-bg); }
.badge.no_suggestion, .badge.failed { color:var(--bad); background:var(--bad-bg); }
.badge.refused, .badge.unknown { color:var(--warn); background:var(--warn-bg); }
.muted { color:var(--muted); font-size:12px; }
.arrow { color:var(--muted); padding:0 4px; }
#attempts td:nth-child(3), #attempts td:nth-child(4) { min-width:150px; }
/* A wide element keeps its height and shows its left part; the link opens the whole picture. */
a.thumb { display:inline-block; max-width:260px; overflow:hidden; border:1px solid var(--line); border-radius:4px;
          background:#fff; vertical-align:top; }
a.thumb img { display:block; max-height:90px; width:auto; height:auto; max-width:none; }
details summary { cursor:pointer; color:var(--accent); font-size:12px; }
details ol { margin:4px 0 0; padding-left:18px; font-size:12px; }
pre.diff { background:#111827; color:#e5e7eb; border-radius:10px; padding:16px; overflow:auto;
           white-space:pre-wrap; overflow-wrap:anywhere;
           font:12px/1.5 ui-monospace,SFMono-Regular,Menlo,monospace; }
pre.diff .add { color:#86efac; } pre.diff .del { color:#fca5a5; } pre.diff .hunk { color:#93c5fd; }
.empty { background:#fff; border-radius:10px; padding:32px; text-align:center; color:var(--muted); }
"""

_OUTCOME_LABELS = {HEALED: "Healed", REFUSED: "Refused", NO_SUGGESTION: "No suggestion"}
_ATTEMPT_COLUMNS = ("Status", "Page object", "Original selector", "New selector", "Step", "Scenario",
                    "Feature", "Scenario result", "Element")


def render_html(report: dict) -> str:
    runs = report["runs"]
    subtitle = (f"Run {_e(runs[0]['run_id'])}, generated {_e(_when(runs[0]['generated_at']))}" if len(runs) == 1
                else f"{len(runs)} runs merged")
    body = (_cards(report) + _service_banner(report.get("ai_service")) + _strict_banner(report)
            + "<h2>Healing attempts</h2>" + _attempts(report["attempts"])
            + _patch(report["page_objects"]) + _failures(report["failures"]) + _runs(runs))
    return (
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        f"<title>Self-healing report</title><style>{_CSS}</style></head><body>"
        f"<header><h1>Self-healing report</h1><p>{subtitle}</p></header>"
        f"<main>{body}</main></body></html>\n"
    )


def _cards(report: dict) -> str:
    totals = report["totals"]
    cards = [("Attempts", totals["attempts"], ""), ("Healed", totals[HEALED], "ok"),
             ("Refused", totals[REFUSED], "warn"), ("No suggestion", totals[NO_SUGGESTION], "bad"),
             ("Success rate", totals["success_rate"], ""),
             ("Scenario passed after healing", totals["scenario_passed"], "ok"),
             ("Failed scenarios", totals["failed_scenarios"], "bad" if totals["failed_scenarios"] else "")]
    usage = report.get("token_usage")
    if usage:
        cards.append(("AI tokens in / out", f"{usage['input_tokens']} / {usage['output_tokens']}", ""))
        cards.append(("AI requests", usage["requests"], ""))
    return '<section class="cards">' + "".join(
        f'<div class="card {kind}" data-total="{_e(label)}"><div class="label">{_e(label)}</div>'
        f'<div class="value">{_e(value)}</div></div>' for label, value, kind in cards) + "</section>"


def _service_banner(service: dict | None) -> str:
    """A refused key, rate limits or time-outs: why healings found nothing, above the rows."""
    if not service:
        return ""
    notes = [f"{service.get(key, 0)} {label}" for key, label in
             (("rate_limited", "request(s) rate-limited"), ("timed_out", "request(s) timed out"),
              ("failed", "request(s) failed"), ("long_replies", "reply(ies) too long to be a selector"))
             if service.get(key)]
    if service.get("stopped"):
        return (f'<div class="banner bad" id="ai-service">The AI service stopped being asked: '
                f'{_e(service["stopped"])}{_e("; " + ", ".join(notes)) if notes else ""}</div>')
    if notes:
        last = f' <div class="muted">Last error: {_e(service.get("last_error"))}</div>' if service.get("last_error") else ""
        return f'<div class="banner warn" id="ai-service">AI service: {_e(", ".join(notes))}.{last}</div>'
    return ""


def _strict_banner(report: dict) -> str:
    strict = report["strict"]
    if not strict.get("fail_on_heal"):
        return ""
    needed = strict.get("needed_healing", 0)
    if needed:
        return (f'<div class="banner bad" id="strict">Strict mode: {needed} healing attempt(s) were needed, '
                "so the run fails. Fix the page objects (the patch below) and run again.</div>")
    return '<div class="banner ok" id="strict">Strict mode: no step needed healing.</div>'


def _attempts(attempts: list[dict]) -> str:
    if not attempts:
        return '<div class="empty">No selector needed healing in this run.</div>'
    head = "".join(f"<th>{name}</th>" for name in _ATTEMPT_COLUMNS)
    return (f'<div class="wide"><table id="attempts"><thead><tr>{head}</tr></thead>'
            f"<tbody>{''.join(map(_attempt_row, attempts))}</tbody></table></div>")


def _attempt_row(attempt: dict) -> str:
    outcome = _known(attempt["outcome"], _OUTCOME_LABELS)
    where = (f"<code>{_e(attempt['page_object_file'])}</code><span class=\"arrow\">→</span>"
             f"<b>{_e(attempt['page_object_key'])}</b>" if attempt["page_object_file"]
             else f"<b>{_e(attempt['element'])}</b><div class=\"muted\">called the healing manager directly</div>")
    new = f"<code>{_e(attempt['healed_selector'])}</code>" if attempt.get("healed_selector") else "—"
    if attempt.get("reason"):
        new += f'<div class="muted">{_e(attempt["reason"])}</div>'
    cells = [
        f'<span class="badge {outcome}">{_OUTCOME_LABELS.get(outcome, _e(attempt["outcome"]))}</span>'
        f'<div class="muted">{_e(attempt["source"])}</div>',
        where,
        f"<code>{_e(attempt['original_selector'])}</code>",
        new + _suggestions(attempt.get("suggestions") or [], attempt["source"], outcome),
        _e(attempt["step"]),
        _e(attempt["scenario"]),
        _e(attempt["feature"]),
        _scenario_result(attempt["scenario_passed"]) + f'<div class="muted">{_e(_when(attempt["timestamp"]))}</div>',
        _picture(attempt.get("screenshot"), f"the element {_element_name(attempt)} after healing"),
    ]
    return f'<tr class="attempt {outcome}">' + "".join(f"<td>{cell}</td>" for cell in cells) + "</tr>"


def _suggestions(suggestions: list[dict], source: str, outcome: str) -> str:
    if not suggestions:
        return ""
    # The guard refuses what the page accepted: such a suggestion was found, never verified.
    found = "found on the page, refused by the guard" if outcome == REFUSED else "verified"
    items = "".join(f"<li><code>{_e(s['suggested_selector'])}</code> "
                    f"{found if s['success'] else 'rejected on the page'}</li>" for s in suggestions)
    # A memory healing or a replay is in the manager's log too, but no AI was asked for it.
    what = "AI suggestion(s)" if source == AI else "selector(s)"
    return f"<details><summary>{len(suggestions)} {what} tried</summary><ol>{items}</ol></details>"


def _scenario_result(passed) -> str:
    kind, label = {True: ("passed", "Passed"), False: ("failed", "Failed")}.get(passed, ("unknown", "Unknown"))
    return f'<span class="badge {kind}">{label}</span>'


def _picture(path, alt: str) -> str:
    if not path:
        return '<span class="muted">—</span>'
    href = safe_text.link(path)
    if href is None:
        return _not_linked(path)
    return f'<a class="thumb" href="{href}"><img class="element" src="{href}" alt="{_e(alt)}"></a>'


def _patch(page_objects: dict) -> str:
    changes = page_objects.get("changes") or []
    if not changes:
        return ""
    state = {"written": "written into the file", "unchanged": "already in the file", "proposed": "in the patch"}
    items = "".join(
        f"<tr><td><code>{_e(c['file'])}</code><span class=\"arrow\">→</span><b>{_e(c['key'])}</b></td>"
        f"<td><code>{_e(c['old'])}</code><span class=\"arrow\">→</span><code>{_e(c['new'])}</code></td>"
        f"<td>{_e(state.get(c.get('status'), 'skipped: ' + str(c.get('note', ''))))}</td></tr>" for c in changes)
    hint = ("SELF_HEALING_AUTO_UPDATE_POM=true wrote these changes." if page_objects.get("auto_update")
            else "Apply it from the project folder with <code>git apply</code> or <code>patch -p1</code>, "
                 "or set SELF_HEALING_AUTO_UPDATE_POM=true to have the run write it.")
    diff = page_objects.get("patch") or ""
    patch_href = safe_text.link(page_objects.get("patch_file"))
    download = f' <a href="{patch_href}" id="patch-file">Download the patch</a>.' if patch_href else ""
    return ("<h2>Page-object patch</h2>"
            f'<p class="muted">Healings whose scenario passed. {hint}{download}</p>'
            '<table id="changes"><thead><tr><th>Page object</th><th>Selector</th><th>State</th></tr></thead>'
            f"<tbody>{items}</tbody></table>"
            + (f'<pre class="diff" id="patch">{_diff_lines(diff)}</pre>' if diff else ""))


def _diff_lines(diff: str) -> str:
    def kind(line):
        if line.startswith(("+++", "---")):
            return ""
        return {"+": "add", "-": "del", "@": "hunk"}.get(line[:1], "")
    return "".join(f'<span class="{kind(line)}">{_e(line)}</span>' if kind(line) else _e(line)
                   for line in diff.splitlines(keepends=True))


def _failures(failures: list[dict]) -> str:
    if not failures:
        return ""
    rows = "".join(
        f"<tr><td>{_e(f['scenario'])}</td><td>{_e(f['feature'])}</td>"
        f"<td>{_picture(f.get('screenshot'), 'the page when the scenario ' + str(f['scenario']) + ' failed')}</td>"
        f"<td>{_link(f.get('trace'), 'trace')}"
        + ('<div class="muted">open with: playwright show-trace</div>' if f.get("trace") else "")
        + "</td></tr>" for f in failures)
    return ("<h2>Failed scenarios</h2>"
            '<table id="failures"><thead><tr><th>Scenario</th><th>Feature</th><th>Screenshot</th>'
            f"<th>Trace</th></tr></thead><tbody>{rows}</tbody></table>")


def _runs(runs: list[dict]) -> str:
    if len(runs) < 2:
        return ""
    rows = "".join(f"<tr><td><code>{_e(r['run_id'])}</code></td><td>{_e(_when(r['generated_at']))}</td></tr>"
                   for r in runs)
    return f'<h2>Runs</h2><table id="runs"><thead><tr><th>Run</th><th>Generated</th></tr></thead><tbody>{rows}</tbody></table>'


def _link(path, label: str) -> str:
    if not path:
        return '<span class="muted">—</span>'
    href = safe_text.link(path)
    return f'<a href="{href}">{_e(label)}</a>' if href else _not_linked(path)


def _not_linked(path) -> str:
    return f'<span class="muted">not a file of the report folder: <code>{_e(path)}</code></span>'


def _known(value, names) -> str:
    """A class name only from the report's own words."""
    return value if isinstance(value, str) and value in names else "unknown"


def _element_name(attempt: dict) -> str:
    return attempt["page_object_key"] or attempt["element"]


def _when(timestamp) -> str:
    """ISO time without microseconds, easier to read in a table."""
    return str(timestamp or "")[:19].replace("T", " ")


_e = safe_text.attribute  # right in text and in quoted attributes alike
