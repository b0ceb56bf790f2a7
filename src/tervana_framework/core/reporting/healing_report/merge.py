"""One report made of the JSON reports of several runs or shards.

Attempts, manager log entries and failures are put together, each attempt marked with its run;
totals are computed again from them, token usage is summed, and the page-object patch is made
again from all runs' changes against the page objects found under `root` (the project folder),
so two shards that healed different elements of one file give one clean diff of that file.
The pictures and traces the reports link to are copied into the output folder.

Report files may come from anywhere, so the merge trusts none of them: a file that is not a
report gives one ReportError naming it; it never follows a symlink out of a source folder or
one already inside the output folder, and never reads a page object outside `root`.
"""

import json
import shutil
from pathlib import Path, PurePosixPath

from ..page_object_patch import SelectorChange, render_patch
from .files import JSON_NAME, read_report, write_patch, write_report
from .html import render_html
from .model import FORMAT, FORMAT_VERSION, add_service, add_usage, with_totals
from .report_shape import check_report
from ..safe_text import link


class ReportError(ValueError):
    """A report file that cannot be merged; the text names the file and what is wrong."""

_RUN_FILES = "healing_report-*.json"


def report_files(source: Path) -> list[Path]:
    """The run reports of a folder (or the file itself); the latest copy only when it has none."""
    source = Path(source)
    if source.is_file():
        return [source]
    if not source.is_dir():
        raise FileNotFoundError(f"{source}: no such report folder")
    found = sorted(path for path in source.glob(_RUN_FILES) if _within(path, source)) or (
        [source / JSON_NAME] if (source / JSON_NAME).is_file() and _within(source / JSON_NAME, source) else [])
    if not found:
        raise FileNotFoundError(f"{source}: no healing report in this folder")
    return found


def merge_folders(sources: list[Path], out: Path, root: Path | str = ".") -> Path:
    """Merges every report found in `sources` into `out`; returns the merged HTML's path."""
    out = Path(out)
    found = [(path, read_checked(path)) for source in sources for path in report_files(source)]
    # Each run once, whether it is reached through two folders or also inside a merged report
    # given along with it: reports of more runs first, a report whose runs are all taken is left out.
    found.sort(key=lambda item: -len(item[1]["runs"]))
    reports, seen = [], {}
    for path, report in found:
        runs = {run["run_id"] for run in report["runs"]}
        if runs <= seen.keys():
            continue
        if runs & seen.keys():
            other = seen[min(runs & seen.keys())]
            raise ValueError(f"{path} and {other} hold some of the same runs: merge their run reports instead")
        seen.update(dict.fromkeys(runs, path))
        _copy_assets(report, path.parent, out)
        reports.append(report)
    merged = merge_reports(reports, root)
    write_patch(merged, out, "page_objects.patch")
    return write_report(merged, render_html, out, "")


def read_checked(path: Path) -> dict:
    """The report in `path`, or a ReportError that names the file and what is wrong with it."""
    try:
        data = read_report(path)
        check_report(data)
        return data
    except UnicodeDecodeError as error:
        problem = f"not UTF-8 text (byte {error.start} is 0x{error.object[error.start]:02x})"
    except json.JSONDecodeError as error:
        problem = f"not valid JSON: {error.msg} at line {error.lineno}, column {error.colno}"
    except RecursionError:
        problem = "not valid JSON: nested too deeply"
    except TypeError:
        problem = "its format version is not a whole number"
    except OSError as error:
        problem = f"cannot be read: {error.strerror or error}"
    except ValueError as error:
        problem = str(error).removeprefix(f"{path}: ")
    raise ReportError(f"{path}: {problem}")


def merge_reports(reports: list[dict], root: Path | str = ".") -> dict:
    merged = {"format": FORMAT, "version": FORMAT_VERSION, "runs": [], "attempts": [], "healings": [],
              "report_entries": [], "failures": [],
              "page_objects": {"auto_update": False, "changes": [], "patch": ""},
              "token_usage": None, "ai_service": None, "strict": {"fail_on_heal": False}}
    changes: dict[tuple[str, str], SelectorChange] = {}
    for report in reports:
        run_id = report["runs"][0]["run_id"] if len(report["runs"]) == 1 else ""
        merged["runs"].extend(report["runs"])
        merged["attempts"].extend({"run_id": run_id, **attempt} for attempt in report["attempts"])
        merged["failures"].extend({"run_id": run_id, **failure} for failure in report["failures"])
        merged["healings"].extend(report["healings"])
        merged["report_entries"].extend(report["report_entries"])
        merged["token_usage"] = add_usage(merged["token_usage"], report.get("token_usage"))
        merged["ai_service"] = add_service(merged["ai_service"], report.get("ai_service"))
        merged["strict"]["fail_on_heal"] |= bool(report["strict"].get("fail_on_heal"))
        merged["page_objects"]["auto_update"] |= bool(report["page_objects"].get("auto_update"))
        for change in report["page_objects"]["changes"]:
            where = (change["file"], change["key"])
            old = changes[where].old if where in changes else change["old"]  # the file's value before any run
            changes[where] = SelectorChange(change["file"], change["key"], old, change["new"],
                                            change.get("scenario", ""), change.get("feature", ""))
    merged["runs"].sort(key=lambda run: run["run_id"])
    merged["page_objects"]["changes"] = list(changes.values())
    for change in changes.values():
        if not _within(Path(root, change.file), Path(root)):  # never read a file outside the project
            change.status, change.note = "skipped", "the file is outside the project folder (--root)"
    merged["page_objects"]["patch"] = render_patch(
        [change for change in changes.values() if change.status != "skipped"], root)
    merged["page_objects"]["changes"] = [change.to_dict() for change in changes.values()]
    return with_totals(merged)


def _copy_assets(report: dict, source: Path, out: Path) -> None:
    """Copies each picture and trace into `out`; a path that is not a file inside the report's
    folder is dropped from the merged report, so it links only to files of its own folder."""
    for item in report["attempts"] + report["failures"]:
        for key in ("screenshot", "trace"):
            relative = item.get(key)
            if relative and not (link(relative) and _copied(source, out, relative)):
                item[key] = ""


def _copied(source: Path, out: Path, relative: str) -> bool:
    try:
        origin = (source / relative).resolve(strict=True)
    except (OSError, RuntimeError):  # missing, or a loop of links
        return False
    if not origin.is_file() or not origin.is_relative_to(source.resolve()):
        return False  # a link that leads out of the source folder
    if out.resolve() == source.resolve():
        return True  # merged in place: the file is already there
    target = _without_links(out, relative)
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.copy2(origin, target)
    return True


def _without_links(out: Path, relative: str) -> Path:
    """`out / relative` with every symlink on the way inside `out` removed (never followed)."""
    current = out
    for part in PurePosixPath(relative).parts:
        current = current / part
        if current.is_symlink():
            current.unlink()
    return current


def _within(path: Path, folder: Path) -> bool:
    try:
        return path.resolve().is_relative_to(Path(folder).resolve())
    except (OSError, RuntimeError, ValueError):  # a loop of links, a NUL in the name
        return False
