"""Checks that a report read from a file has the shape the merge and the page rely on.

A report file may be damaged or hand-edited; one check up front turns any such file into one
ValueError that says where it is wrong ("attempts[2].outcome: expected text, found a list"),
in place of a KeyError or TypeError deep in the merge.
"""

TEXT = (str,)
OPTIONAL_TEXT = (str, type(None))
FLAG = (bool,)
OPTIONAL_FLAG = (bool, type(None))
COUNT = (int,)

_RUN = {"run_id": TEXT, "generated_at": TEXT}
_SUGGESTION = {"suggested_selector": TEXT, "success": FLAG}
_ATTEMPT = {"outcome": TEXT, "source": TEXT, "element": TEXT, "original_selector": TEXT,
            "page_object_file": TEXT, "page_object_key": TEXT, "step": TEXT, "scenario": TEXT,
            "feature": TEXT, "scenario_passed": OPTIONAL_FLAG, "timestamp": OPTIONAL_TEXT}
_ATTEMPT_OPTIONAL = {"healed_selector": OPTIONAL_TEXT, "reason": OPTIONAL_TEXT, "screenshot": OPTIONAL_TEXT,
                     "url": OPTIONAL_TEXT, "run_id": OPTIONAL_TEXT}
_FAILURE = {"scenario": TEXT, "feature": TEXT}
_FAILURE_OPTIONAL = {"screenshot": OPTIONAL_TEXT, "trace": OPTIONAL_TEXT}
_CHANGE = {"file": TEXT, "key": TEXT, "old": TEXT, "new": TEXT}
_CHANGE_OPTIONAL = {"scenario": OPTIONAL_TEXT, "feature": OPTIONAL_TEXT}
_USAGE_OPTIONAL = {"input_tokens": COUNT, "output_tokens": COUNT, "requests": COUNT}
_SERVICE_OPTIONAL = {"rate_limited": COUNT, "timed_out": COUNT, "failed": COUNT, "long_replies": COUNT,
                     "stopped": OPTIONAL_TEXT, "last_error": OPTIONAL_TEXT}


def check_report(data) -> None:
    """ValueError naming the first place where `data` is not a healing report's shape."""
    _fields(data, "the report", {"runs": (list,), "attempts": (list,), "healings": (list,),
                                 "report_entries": (list,), "failures": (list,), "page_objects": (dict,),
                                 "strict": (dict,)},
            {"token_usage": (dict, type(None)), "ai_service": (dict, type(None))})
    if not data["runs"]:
        raise ValueError("runs: the report names no run")
    _each(data["runs"], "runs", _RUN)
    _each(data["attempts"], "attempts", _ATTEMPT, _ATTEMPT_OPTIONAL)
    for index, attempt in enumerate(data["attempts"]):
        suggestions = attempt.get("suggestions")
        if suggestions is not None:
            _kind(suggestions, f"attempts[{index}].suggestions", (list,))
            _each(suggestions, f"attempts[{index}].suggestions", _SUGGESTION)
    _each(data["healings"], "healings", {})
    _each(data["report_entries"], "report_entries", {})
    _each(data["failures"], "failures", _FAILURE, _FAILURE_OPTIONAL)
    _fields(data["page_objects"], "page_objects", {"changes": (list,)},
            {"patch": OPTIONAL_TEXT, "auto_update": FLAG})
    _each(data["page_objects"]["changes"], "page_objects.changes", _CHANGE, _CHANGE_OPTIONAL)
    _fields(data["strict"], "strict", {}, {"fail_on_heal": FLAG})
    if data.get("token_usage") is not None:
        _fields(data["token_usage"], "token_usage", {}, _USAGE_OPTIONAL)
    if data.get("ai_service") is not None:
        _fields(data["ai_service"], "ai_service", {}, _SERVICE_OPTIONAL)
    _no_unpaired_surrogates(data, "the report")


def _each(items: list, where: str, required: dict, optional: dict | None = None) -> None:
    for index, item in enumerate(items):
        _fields(item, f"{where}[{index}]", required, optional or {})


def _fields(item, where: str, required: dict, optional: dict) -> None:
    _kind(item, where, (dict,))
    for name, kinds in required.items():
        if name not in item:
            raise ValueError(f"{where}: '{name}' is missing")
        _kind(item[name], f"{where}.{name}", kinds)
    for name, kinds in optional.items():
        if name in item:
            _kind(item[name], f"{where}.{name}", kinds)


def _kind(value, where: str, kinds: tuple) -> None:
    # bool is an int to Python, never a count here
    if not isinstance(value, kinds) or (isinstance(value, bool) and bool not in kinds):
        raise ValueError(f"{where}: expected {_name(kinds[0])}, found {_name(type(value))}")


def _no_unpaired_surrogates(value, where: str) -> None:
    """A JSON file may hold "\\ud800"; no UTF-8 file can, so the merged report could not be written."""
    stack = [value]
    while stack:
        item = stack.pop()
        if isinstance(item, str):
            try:
                item.encode("utf-8")
            except UnicodeEncodeError:
                raise ValueError(f"{where} holds an unpaired surrogate (\\u{ord(item[_bad(item)]):04x})") from None
        elif isinstance(item, dict):
            stack.extend(item.keys())
            stack.extend(item.values())
        elif isinstance(item, list):
            stack.extend(item)


def _bad(text: str) -> int:
    return next(index for index, char in enumerate(text) if 0xD800 <= ord(char) <= 0xDFFF)


def _name(kind) -> str:
    return {str: "text", bool: "true or false", int: "a whole number", list: "a list", dict: "an object",
            type(None): "null", float: "a number"}.get(kind, kind.__name__)
