"""Healed selectors written back into the page-object files, or offered as a unified diff.

Only the selector's own characters change: the file is parsed to find where the value of
`elements.<key>` starts and ends, and that span is replaced in the text, in the style it had
(plain, quoted, block scalar, inside a flow mapping, or the alias that names it). Comments, key
order, indentation, line endings, a byte-order mark and every other byte stay as they were.
Each file is rewritten under a lock on the file itself (page_object_lock), re-read inside the
lock and replaced atomically, so parallel runs never lose each other's changes. A symlink is
written through to its target; a file with more than one hard link is rewritten in place so
its links stay one file; a read-only file (by its mode bits) is left alone.

A change that cannot be made is skipped on its own, with the reason in its note; `warn_skipped`
says each in the run's output.
"""

import difflib
import json
import os
import stat
from dataclasses import asdict, dataclass
from pathlib import Path

import yaml

from .atomic_files import write_atomically
from ..shared.healing_events import HEALED
from .safe_text import one_line
from ..healing.page_object_lock import locked

_LOCK_TIMEOUT_S = 60
# A file that is missing, unreadable, malformed or locked too long: its changes are skipped.
_FILE_PROBLEMS = (OSError, ValueError, LookupError, TypeError, yaml.YAMLError, TimeoutError)
# One element that cannot be rewritten: only its change is skipped.
_CHANGE_PROBLEMS = (ValueError, LookupError, TypeError, AttributeError, yaml.YAMLError)
_BOM = "\ufeff"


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
            before = _read(path)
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
            target = path.resolve(strict=True)  # a symlink: its target is the page object
            _check_writable(target)
            with locked(target, _LOCK_TIMEOUT_S):
                text = _read(target)  # as it is now, after any other writer
                new_text = patched_text(path.suffix, text, file_changes)
                if new_text != text:
                    _replace(target, new_text)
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


def warn_skipped(changes: list[SelectorChange]) -> None:
    """One line per change that could not be made, in the run's output beside the report's line."""
    for change in changes:
        if change.status == "skipped":
            print(f"Self-healing: {one_line(change.file)} -> {one_line(change.key)}: '{one_line(change.old)}' "
                  f"not changed to '{one_line(change.new)}': {one_line(change.note)}", flush=True)


def patched_text(suffix: str, text: str, changes: list[SelectorChange]) -> str:
    """The file's text with each change applied; marks each change proposed, unchanged or skipped."""
    bom = _BOM if text.startswith(_BOM) else ""
    body = text[len(bom):]
    for change in changes:
        try:  # an element that cannot be rewritten is skipped; the file's other changes still count
            body = _patched_once(suffix, body, change)
        except PatchError as error:
            change.status, change.note = "skipped", str(error)
        except _CHANGE_PROBLEMS as error:
            change.status, change.note = "skipped", problem_of(error)
    return bom + body


def _read(path: Path) -> str:
    """The text exactly as stored: line endings are not translated."""
    with open(path, encoding="utf-8", newline="") as handle:
        return handle.read()


def _check_writable(path: Path) -> None:
    """A file its owner marked read-only is left alone, whoever runs (root may write anything)."""
    mode = path.stat().st_mode
    if not mode & (stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH):
        raise PermissionError(f"{path.name} is read-only (mode {stat.S_IMODE(mode):04o}), left as it is")
    if not os.access(path, os.W_OK):
        raise PermissionError(f"no permission to write {path.name}")


def _replace(path: Path, text: str) -> None:
    if os.stat(path).st_nlink > 1:  # a new file would split the hard links: rewrite this one
        with open(path, "r+", encoding="utf-8", newline="") as handle:
            handle.write(text)
            handle.truncate()
        return
    folder = path.parent.stat().st_mode
    if not folder & (stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH):
        raise PermissionError(f"the folder of {path.name} is read-only, left as it is")
    write_atomically(path, text)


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
    start, end, style, flow = span
    patched = text[:start] + _rendered(suffix, text[start:end], style, flow, change.new) + text[end:]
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


# --- YAML: the value's span from PyYAML's node marks ---------------------------------------

def _yaml_value_span(text: str, key: str) -> tuple[int, int, str, bool]:
    """(start, end, style, in a flow collection) of the text that gives the element's selector."""
    parent = _mapping_value(yaml.compose(text), "elements")
    found = _mapping_item(parent, key) if parent is not None else None
    if found is not None and isinstance(found[1], yaml.MappingNode):
        parent = found[1]
        found = _mapping_item(parent, "selector")
    if found is None or not isinstance(found[1], yaml.ScalarNode):
        raise PatchError(f"no element '{key}' under 'elements'")
    key_node, value = found
    flow = bool(parent.flow_style)
    if value.start_mark.index < key_node.end_mark.index:  # an alias: the node lives at its anchor
        start, end = _alias_span(text, key_node.end_mark.index)
        return start, end, "", flow
    start = value.start_mark.index
    if text.startswith("&", start):  # keep the anchor, change what follows it
        start = _past_anchor(text, start)
    return start, value.end_mark.index, value.style or "", flow


def _mapping_value(node, key: str):
    found = _mapping_item(node, key)
    return found[1] if found else None


def _mapping_item(node, key: str):
    if not isinstance(node, yaml.MappingNode):
        return None
    for key_node, value_node in node.value:
        if isinstance(key_node, yaml.ScalarNode) and key_node.value == key:
            return key_node, value_node
    return None


def _alias_span(text: str, after: int) -> tuple[int, int]:
    for event in yaml.parse(text):
        if isinstance(event, yaml.AliasEvent) and event.start_mark.index >= after:
            return event.start_mark.index, event.end_mark.index
    raise PatchError("could not find the alias that names the selector")


def _past_anchor(text: str, index: int) -> int:
    while index < len(text) and not text[index].isspace():
        index += 1
    while index < len(text) and text[index] in " \t":
        index += 1
    return index


def _rendered(suffix: str, old: str, style: str, flow: bool, value: str) -> str:
    if suffix == ".json" or style == '"':
        return json.dumps(value, ensure_ascii=False)
    if style in ("|", ">"):
        return _block(old, value)
    if style == "'":
        return "'" + value.replace("'", "''") + "'"
    # A plain scalar only where it reads back the same; inside {...} a comma or bracket ends it.
    probe = f"{{k: {value}}}" if flow else f"k: {value}"
    plain_ok = "\n" not in value and value == value.strip() and _loads_quietly(probe) == {"k": value}
    return value if plain_ok else json.dumps(value, ensure_ascii=False)  # also valid YAML


def _block(old: str, value: str) -> str:
    """A block scalar (|, |-, >...) with new content: same header, indentation and line endings."""
    header, newline, content = old.partition("\n")
    indent = content[:len(content) - len(content.lstrip(" "))] or "  "
    ending = "\r\n" if header.endswith("\r") else "\n"
    if "\n" in value:
        return json.dumps(value, ensure_ascii=False) + ending
    return f"{header}{newline}{indent}{value}{ending}"


def _loads_quietly(text: str):
    try:
        return yaml.safe_load(text)
    except yaml.YAMLError:
        return None


# --- JSON: a walk over the text with the standard decoder ------------------------------------

_decoder = json.JSONDecoder()


def _json_value_span(text: str, key: str) -> tuple[int, int, str, bool]:
    start = _json_member(text, _skip_space(text, 0), "elements")
    if start is None or text[start] != "{":
        raise PatchError("no 'elements' object")
    start = _json_member(text, start, key)
    if start is not None and text[start] == "{":
        start = _json_member(text, start, "selector")
    if start is None or text[start] != '"':
        raise PatchError(f"no element '{key}' under 'elements'")
    _, end = _decoder.raw_decode(text, start)
    return start, end, '"', False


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
