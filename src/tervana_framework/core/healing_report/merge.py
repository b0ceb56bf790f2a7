"""One report made of the JSON reports of several runs or shards.

Attempts, manager log entries and failures are put together, each attempt marked with its run;
totals are computed again from them, token usage is summed, and the page-object patch is made
again from all runs' changes against the page objects found under `root` (the project folder),
so two shards that healed different elements of one file give one clean diff of that file.
The pictures and traces the reports link to are copied into the output folder.
"""

import shutil
from pathlib import Path

from ..page_object_patch import SelectorChange, render_patch
from .files import JSON_NAME, read_report, write_patch, write_report
from .html import render_html
from .model import FORMAT, FORMAT_VERSION, add_usage, with_totals

_RUN_FILES = "healing_report-*.json"


def report_files(source: Path) -> list[Path]:
    """The run reports of a folder (or the file itself); the latest copy only when it has none."""
    source = Path(source)
    if source.is_file():
        return [source]
    if not source.is_dir():
        raise FileNotFoundError(f"{source}: no such report folder")
    found = sorted(source.glob(_RUN_FILES)) or ([source / JSON_NAME] if (source / JSON_NAME).is_file() else [])
    if not found:
        raise FileNotFoundError(f"{source}: no healing report in this folder")
    return found


def merge_folders(sources: list[Path], out: Path, root: Path | str = ".") -> Path:
    """Merges every report found in `sources` into `out`; returns the merged HTML's path."""
    out = Path(out)
    found = [(path, read_report(path)) for source in sources for path in report_files(source)]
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


def merge_reports(reports: list[dict], root: Path | str = ".") -> dict:
    merged = {"format": FORMAT, "version": FORMAT_VERSION, "runs": [], "attempts": [], "healings": [],
              "report_entries": [], "failures": [],
              "page_objects": {"auto_update": False, "changes": [], "patch": ""},
              "token_usage": None, "strict": {"fail_on_heal": False}}
    changes: dict[tuple[str, str], SelectorChange] = {}
    for report in reports:
        run_id = report["runs"][0]["run_id"] if len(report["runs"]) == 1 else ""
        merged["runs"].extend(report["runs"])
        merged["attempts"].extend({"run_id": run_id, **attempt} for attempt in report["attempts"])
        merged["failures"].extend({"run_id": run_id, **failure} for failure in report["failures"])
        merged["healings"].extend(report["healings"])
        merged["report_entries"].extend(report["report_entries"])
        merged["token_usage"] = add_usage(merged["token_usage"], report.get("token_usage"))
        merged["strict"]["fail_on_heal"] |= bool(report["strict"].get("fail_on_heal"))
        merged["page_objects"]["auto_update"] |= bool(report["page_objects"].get("auto_update"))
        for change in report["page_objects"]["changes"]:
            where = (change["file"], change["key"])
            old = changes[where].old if where in changes else change["old"]  # the file's value before any run
            changes[where] = SelectorChange(change["file"], change["key"], old, change["new"],
                                            change.get("scenario", ""), change.get("feature", ""))
    merged["runs"].sort(key=lambda run: run["run_id"])
    merged["page_objects"]["changes"] = list(changes.values())
    merged["page_objects"]["patch"] = render_patch(merged["page_objects"]["changes"], root)
    merged["page_objects"]["changes"] = [change.to_dict() for change in changes.values()]
    return with_totals(merged)


def _copy_assets(report: dict, source: Path, out: Path) -> None:
    for item in report["attempts"] + report["failures"]:
        for key in ("screenshot", "trace"):
            relative = item.get(key)
            if not relative or Path(relative).is_absolute() or ".." in Path(relative).parts:
                continue  # only files inside the report folder are copied
            origin, target = source / relative, out / relative
            if origin.is_file() and origin.resolve() != target.resolve():
                target.parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(origin, target)
