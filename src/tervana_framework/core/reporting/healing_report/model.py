"""The report's data: one JSON-ready dict per run (or per merge of runs).

Format (key "format" = FORMAT, key "version" = FORMAT_VERSION; documented in docs/report-format.md):

- "runs": the runs it covers, each {"run_id", "generated_at"};
- "attempts": every healing attempt, one dict each: what the element locator recorded in the
  run's healing journal (outcome healed / refused / no_suggestion, source ai / memory / replay,
  page-object file and key, selectors, step, scenario, feature, whether the scenario passed,
  the element's screenshot) with the AI suggestions the healing manager tried for it; direct
  calls of the manager that bypassed the locator are attempts too;
- "healings" and "report_entries": the manager's own log and report entries, as it gave them;
- "failures": scenarios that failed, with their screenshot and trace when taken;
- "page_objects": the selector changes (healings whose scenario passed), the unified diff,
  and whether they were written back;
- "token_usage": the AI provider's {"input_tokens", "output_tokens", "requests"} (requests sent,
  answered or not), or None;
- "ai_service": what happened to those requests: {"stopped" (the failure that ended asking, such
  as a refused key), "rate_limited", "timed_out", "failed", "long_replies", "last_error"}, or None;
- "strict": {"fail_on_heal", "needed_healing"};
- "totals": counts computed from the lists above, so they always add up.

File paths inside the report are relative to the report's folder.
"""

from ...shared.healing_events import AI, HEALED, NO_SUGGESTION, REFUSED

FORMAT = "tervana-healing-report"
FORMAT_VERSION = 1
OUTCOMES = (HEALED, REFUSED, NO_SUGGESTION)
_USAGE_KEYS = ("input_tokens", "output_tokens", "requests")
_SERVICE_COUNTS = ("rate_limited", "timed_out", "failed", "long_replies")
_SERVICE_TEXTS = ("stopped", "last_error")


def build_report(*, run_id: str, generated_at: str, events=(), healing_log=(), report_entries=(),
                 usage=None, failures=(), changes=(), patch: str = "", auto_update: bool = False,
                 fail_on_heal: bool = False, ai_service=None) -> dict:
    healing_log = list(healing_log)
    service = service_of(ai_service)
    attempts = with_reasons(attempts_from(events, healing_log, list(report_entries)), service)
    report = {
        "format": FORMAT, "version": FORMAT_VERSION,
        "runs": [{"run_id": run_id, "generated_at": generated_at}],
        "attempts": attempts,
        "healings": [dict(entry) for entry in healing_log],
        "report_entries": [dict(entry) for entry in report_entries],
        "failures": [dict(failure) for failure in failures],
        "page_objects": {"auto_update": auto_update, "changes": [change.to_dict() for change in changes],
                         "patch": patch},
        "token_usage": usage_of(usage),
        "ai_service": service,
        "strict": {"fail_on_heal": fail_on_heal},
    }
    return with_totals(report)


def with_totals(report: dict) -> dict:
    attempts, log = report["attempts"], report["healings"]
    outcomes = {outcome: sum(a["outcome"] == outcome for a in attempts) for outcome in OUTCOMES}
    sources = {}
    for attempt in attempts:
        sources[attempt["source"]] = sources.get(attempt["source"], 0) + 1
    verified = sum(bool(entry.get("success")) for entry in log)
    report["totals"] = {
        "attempts": len(attempts), **outcomes,
        "success_rate": rate(outcomes[HEALED], len(attempts)),
        "sources": sources,
        "scenario_passed": sum(a["scenario_passed"] is True for a in attempts),
        "scenario_failed": sum(a["scenario_passed"] is False for a in attempts),
        "scenario_unknown": sum(a["scenario_passed"] is None for a in attempts),
        "suggestions_tried": len(log), "suggestions_verified": verified,
        "suggestions_rejected": len(log) - verified,
        "failed_scenarios": len(report["failures"]),
    }
    report["strict"]["needed_healing"] = len(attempts)
    return report


def rate(part: int, whole: int) -> str:
    # The healing manager's own form of a success rate.
    return f"{part / whole * 100:.1f}%" if whole else "N/A"


def usage_of(usage) -> dict | None:
    """{"input_tokens", "output_tokens", "requests"} from a provider's usage (object or mapping)."""
    if usage is None:
        return None
    read = usage.get if isinstance(usage, dict) else (lambda name, default: getattr(usage, name, default))
    return {key: int(read(key, 0) or 0) for key in _USAGE_KEYS}


def service_of(state) -> dict | None:
    """The provider's ServiceState (object or mapping) as the report keeps it."""
    if state is None:
        return None
    read = state.get if isinstance(state, dict) else (lambda name, default: getattr(state, name, default))
    service = {key: int(read(key, 0) or 0) for key in _SERVICE_COUNTS}
    service.update({key: str(read(key, "") or "") for key in _SERVICE_TEXTS})
    return service


def add_service(total: dict | None, more: dict | None) -> dict | None:
    """Two runs' AI-service states as one: counts summed, the first stop and last error kept."""
    if more is None:
        return total
    if total is None:
        return service_of(more)
    more = service_of(more)
    return {**{key: total[key] + more[key] for key in _SERVICE_COUNTS},
            "stopped": total["stopped"] or more["stopped"], "last_error": more["last_error"] or total["last_error"]}


def with_reasons(attempts: list[dict], service: dict | None) -> list[dict]:
    """Every attempt that found nothing says why, when the locator did not."""
    for attempt in attempts:
        if attempt["outcome"] == NO_SUGGESTION and not attempt.get("reason"):
            attempt["reason"] = _no_suggestion_reason(attempt, service)
    return attempts


def _no_suggestion_reason(attempt: dict, service: dict | None) -> str:
    tried = attempt.get("suggestions") or []
    if tried:
        return f"{len(tried)} suggestion(s) tried, none held up on the page"
    if service and service["stopped"]:
        return f"the AI service could not be used: {service['stopped']}"
    if service and service["last_error"]:
        return f"the AI service gave no usable reply (last error: {service['last_error']})"
    return "the AI gave no selector for it"


def add_usage(total: dict | None, more: dict | None) -> dict | None:
    if more is None:
        return total
    if total is None:
        return dict(more)
    return {key: total.get(key, 0) + more.get(key, 0) for key in _USAGE_KEYS}


def attempts_from(events, log: list[dict], report_entries: list[dict]) -> list[dict]:
    """The journal's events, each with the manager's suggestions written for it.

    Each event holds the entries the manager appended to its log while the locator asked it
    (its `manager_entries`); the report entries give each log entry its message, position for
    position. Log entries no event holds were direct calls of the manager: consecutive entries
    for the same selector, element, step, scenario and feature, up to and including a verified
    one, are one such call and become an attempt of its own.
    """
    messages = {id(entry): report.get("message", "") for entry, report in zip(log, report_entries)}
    attempts, held = [], set()
    for event in events:
        attempt = _event_attempt(event)
        attempt["suggestions"] = [_suggestion(entry, messages.get(id(entry), "")) for entry in event.manager_entries]
        held.update(id(entry) for entry in event.manager_entries)
        attempts.append(attempt)
    direct = [{**entry, "message": messages.get(id(entry), "")} for entry in log if id(entry) not in held]
    attempts.extend(_direct_attempt(request) for request in _requests(direct))
    return attempts


def _requests(log: list[dict]) -> list[list[dict]]:
    requests: list[list[dict]] = []
    for entry in log:
        last = requests[-1] if requests else None
        if last and _log_key(last[-1]) == _log_key(entry) and not last[-1].get("success"):
            last.append(entry)
        else:
            requests.append([entry])
    return requests


def _log_key(entry: dict) -> tuple:
    return tuple(str(entry.get(name, "")) for name in
                 ("original_selector", "element_name", "step", "scenario", "feature"))


def _event_attempt(event) -> dict:
    attempt = event.to_dict()
    attempt["suggestions"] = []
    attempt["via_locator"] = True
    return attempt


def _suggestion(entry: dict, message: str) -> dict:
    return {"suggested_selector": entry.get("suggested_selector", ""), "success": bool(entry.get("success")),
            "action": entry.get("action", ""), "timestamp": entry.get("timestamp", ""), "message": message}


def _direct_attempt(request: list[dict]) -> dict:
    first, last = request[0], request[-1]
    healed = bool(last.get("success"))
    return {
        "element": first.get("element_name", ""), "original_selector": first.get("original_selector", ""),
        "outcome": HEALED if healed else NO_SUGGESTION, "source": AI,
        "healed_selector": last.get("suggested_selector") if healed else None,
        "reason": "" if healed else "no suggestion held up on the page",
        "page_object_file": "", "page_object_key": "", "url": first.get("page_url", ""),
        "step": first.get("step", ""), "scenario": first.get("scenario", ""), "feature": first.get("feature", ""),
        "screenshot": "", "scenario_passed": None, "timestamp": first.get("timestamp", ""),
        "suggestions": [_suggestion(entry, entry["message"]) for entry in request], "via_locator": False,
    }
