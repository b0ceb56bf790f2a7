"""Healed selectors written back into the page-object files, or offered as a unified diff.

Only the selector's own characters change: the file is parsed to find where the value of
`elements.<key>` starts and ends, and that span is replaced in the text, in the quoting style
it had. Comments, key order, indentation and every other byte stay as they were. Each file is
rewritten under a lock shared by all processes of the machine, re-read inside the lock, and
replaced atomically, so parallel runs never lose each other's changes.
"""

import difflib
import hashlib
import json
import os
import tempfile
from dataclasses import asdict, dataclass
from pathlib import Path

import yaml
from filelock import FileLock

from .atomic_files import write_atomically
from .healing_events import HEALED

_LOCK_TIMEOUT_S = 60
# A file that is missing, unreadable, malformed or locked too long: its changes are skipped.
_FILE_PROBLEMS = (OSError, ValueError, LookupError, TypeError, yaml.YAMLError, TimeoutError)


class PatchError(ValueError):
    """A page-object file whose element could not be found or rewritten safely."""


@dataclass
class SelectorChange:
    file: str                 # as the page objects were loaded, e.g. "pages/login.yaml"
    key: str                  # the element's key under `elements`
    old: str                  # the selector that stopped matching
    new: str                  # the healed selector
    scenario: str = ""
    feature: str = ""
    status: str = "proposed"  # proposed, written, unchanged (already there) or skipped
    note: str = ""            # why a change was skipped

    def to_dict(self) -> dict:
        return asdict(self)


def changes_from_events(events) -> list[SelectorChange]:
    """One change per page-object element healed in a scenario that then passed.

    When an element was healed more than once, the last healing wins; every selector it was
    healed from counts as its old value (a healed selector may break and heal again).
    """
    changes: dict[tuple[str, str], SelectorChange] = {}
    olds: dict[tuple[str, str], list[str]] = {}
    for event in events:
        if event.outcome != HEALED or event.scenario_passed is not True or not event.page_object_file:
            continue
        where = (event.page_object_file, event.page_object_key)
        olds.setdefault(where, []).append(event.original_selector)
        changes[where] = SelectorChange(event.page_object_file, event.page_object_key,
                                        olds[where][0], event.healed_selector or "",
                                        event.scenario, event.feature)
    return list(changes.values())


def render_patch(changes: list[SelectorChange], root: Path | str = ".") -> str:
    """A unified diff of the page-object files (apply with `git apply` or `patch -p1`)."""
    parts = []
    for file, file_changes in _by_file(changes).items():
        path = Path(root, file)
        try:
            before = path.read_text(encoding="utf-8")
            after = patched_text(path.suffix, before, file_changes)
        except _FILE_PROBLEMS as error:
            for change in file_changes:
                change.status, change.note = "skipped", problem_of(error)
            continue
        label = _label(file, root)
        parts.extend(difflib.unified_diff(before.splitlines(keepends=True), after.splitlines(keepends=True),
                                          f"a/{label}", f"b/{label}"))
    return "".join(line if line.endswith("\n") else line + "\n\\ No newline at end of file\n" for line in parts)


def write_back(changes: list[SelectorChange], root: Path | str = ".") -> None:
    """Writes every change into its file; each change's status tells what happened."""
    for file, file_changes in _by_file(changes).items():
        path = Path(root, file)
        try:
            with FileLock(_lock_path(path), timeout=_LOCK_TIMEOUT_S):
                text = path.read_text(encoding="utf-8")  # as it is now, after any other writer
                new_text = patched_text(path.suffix, text, file_changes)
                if new_text != text:
                    write_atomically(path, new_text)
            for change in file_changes:
                if change.status == "proposed":
                    change.status = "written"
        except _FILE_PROBLEMS as error:
            for change in file_changes:
                change.status, change.note = "skipped", problem_of(error)


def problem_of(error: Exception) -> str:
    """What is wrong with a file, without quoting its lines (they may end up in a report)."""
    if isinstance(error, yaml.MarkedYAMLError) and error.problem_mark is not None:
        return f"not valid YAML: {error.problem} (line {error.problem_mark.line + 1})"
    if isinstance(error, yaml.YAMLError):
        return "not valid YAML"
    if isinstance(error, json.JSONDecodeError):
        return f"not valid JSON: {error.msg} (line {error.lineno})"
    if isinstance(error, UnicodeDecodeError):
        return f"not UTF-8 text (byte {error.start})"
    return str(error)


def patched_text(suffix: str, text: str, changes: list[SelectorChange]) -> str:
    """The file's text with each change applied; marks each change proposed, unchanged or skipped."""
    for change in changes:
        try:  # an element that cannot be rewritten is skipped; the file's other changes still count
            text = _patched_once(suffix, text, change)
        except PatchError as error:
            change.status, change.note = "skipped", str(error)
    return text


def _patched_once(suffix: str, text: str, change: SelectorChange) -> str:
    parse = json.loads if suffix == ".json" else yaml.safe_load
    span = (_json_value_span if suffix == ".json" else _yaml_value_span)(text, change.key)
    current = _selector(parse(text)["elements"][change.key])
    if current == change.new:
        change.status = "unchanged"
        return text
    if current != change.old:
        change.status = "skipped"
        change.note = f"the file now holds '{current}', not '{change.old}'"
        return text
    start, end, style = span
    patched = text[:start] + _render(suffix, style, change.new) + text[end:]
    if _selector(parse(patched)["elements"][change.key]) != change.new:  # never write what does not read back
        raise PatchError(f"could not rewrite '{change.key}' safely")
    change.status = "proposed"
    return patched


def _selector(entry):
    """The selector of an element entry: the entry itself, or its `selector` ({selector:, heal:})."""
    return entry.get("selector") if isinstance(entry, dict) else entry


def _label(file: str, root) -> str:
    """The file's path as a patch applied from the project folder names it."""
    path = Path(file)
    if path.is_absolute():
        try:
            path = path.relative_to(Path(root).resolve())
        except ValueError:
            pass
    return path.as_posix().lstrip("/")


def _by_file(changes):
    grouped: dict[str, list[SelectorChange]] = {}
    for change in changes:
        grouped.setdefault(change.file, []).append(change)
    return grouped


def _lock_path(path: Path) -> str:
    # In the temporary folder, so the project's page-object folder gets no lock files.
    digest = hashlib.sha256(str(path.resolve()).encode("utf-8")).hexdigest()[:24]
    return os.path.join(tempfile.gettempdir(), f"tervana-page-object-{digest}.lock")


# --- YAML: the value's span from PyYAML's node marks ---------------------------------------

def _yaml_value_span(text: str, key: str) -> tuple[int, int, str]:
    node = _mapping_value(yaml.compose(text), "elements")
    value = _mapping_value(node, key) if node is not None else None
    if isinstance(value, yaml.MappingNode):
        value = _mapping_value(value, "selector")
    if not isinstance(value, yaml.ScalarNode):
        raise PatchError(f"no element '{key}' under 'elements'")
    return value.start_mark.index, value.end_mark.index, value.style or ""


def _mapping_value(node, key: str):
    if not isinstance(node, yaml.MappingNode):
        return None
    for key_node, value_node in node.value:
        if isinstance(key_node, yaml.ScalarNode) and key_node.value == key:
            return value_node
    return None


def _render(suffix: str, style: str, value: str) -> str:
    if suffix == ".json" or style not in ("'", ""):
        return json.dumps(value, ensure_ascii=False)  # also a valid YAML double-quoted scalar
    if style == "'":
        return "'" + value.replace("'", "''") + "'"
    plain_ok = "\n" not in value and yaml.safe_load(f"k: {value}") == {"k": value}
    return value if plain_ok else json.dumps(value, ensure_ascii=False)


# --- JSON: a walk over the text with the standard decoder ------------------------------------

_decoder = json.JSONDecoder()


def _json_value_span(text: str, key: str) -> tuple[int, int, str]:
    start = _json_member(text, _skip_space(text, 0), "elements")
    if start is None or text[start] != "{":
        raise PatchError("no 'elements' object")
    start = _json_member(text, start, key)
    if start is not None and text[start] == "{":
        start = _json_member(text, start, "selector")
    if start is None or text[start] != '"':
        raise PatchError(f"no element '{key}' under 'elements'")
    _, end = _decoder.raw_decode(text, start)
    return start, end, '"'


def _json_member(text: str, index: int, wanted: str) -> int | None:
    """Where the value of member `wanted` of the object at `index` starts."""
    if text[index] != "{":
        return None
    index = _skip_space(text, index + 1)
    while text[index] != "}":
        name, index = json.decoder.scanstring(text, index + 1)
        index = _skip_space(text, _skip_space(text, index) + 1)  # past the colon
        if name == wanted:
            return index
        _, index = _decoder.raw_decode(text, index)
        index = _skip_space(text, index)
        if text[index] == ",":
            index = _skip_space(text, index + 1)
    return None


def _skip_space(text: str, index: int) -> int:
    while text[index] in " \t\r\n":
        index += 1
    return index
