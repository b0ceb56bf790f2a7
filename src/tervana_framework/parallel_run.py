"""A run over several local behave processes, with one result: `run --processes P`.

Each process writes its healing report to `REPORT_DIR/run-<id>/process-<n>/` and its counts
for the summary beside it; once all have ended, the runner prints the summary of the whole
run, merges the reports into `REPORT_DIR/run-<id>/` (the merge of `report merge`), makes that
report the folder's latest copy and prints its path.
"""

import sys
import time
from pathlib import Path

from .core.reporting.healing_report import merge_folders, new_run_id, read_report, render_html
from .core.reporting.healing_report.files import JSON_NAME, write_latest
from .core.shared.settings import Settings, SettingsError, apply_user_data, load_env_file
from .run_processes import run_processes
from .core.running.run_results import RESULTS_KEY, print_summary

_RESULTS_NAME = "behave_results.json"


def run_in_parallel(groups: list[list[str]], command: list[str], behave_config) -> int:
    try:
        report_dir = _report_dir(behave_config)
    except SettingsError as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    run_folder = report_dir / f"run-{new_run_id()}"
    folders = [run_folder / f"process-{number}" for number in range(1, len(groups) + 1)]
    for folder in folders:
        folder.mkdir(parents=True, exist_ok=True)
    started = time.monotonic()
    outcome = run_processes([[*command, "-D", f"REPORT_DIR={folder}", "-D", f"{RESULTS_KEY}={folder / _RESULTS_NAME}",
                              *group] for folder, group in zip(folders, groups)])
    print(f"\n==> {len(groups)} behave processes, together:", flush=True)
    missing = print_summary([folder / _RESULTS_NAME for folder in folders], time.monotonic() - started,
                            behave_config, sys.stdout)
    for number in missing:
        print(f"Process {number} left no results: not counted above", file=sys.stderr)
    _merge_reports(folders, run_folder, report_dir)
    sys.stdout.flush()
    return outcome.exit_status or (1 if missing else 0)


def _merge_reports(folders: list[Path], run_folder: Path, report_dir: Path) -> None:
    written = [folder for folder in folders if any(folder.glob("healing_report-*.json"))]
    if not written:
        print("No healing report: no behave process wrote one", file=sys.stderr)
        return
    try:
        path = merge_folders(written, run_folder)
        write_latest(read_report(run_folder / JSON_NAME), render_html, report_dir, run_folder.name)
    except (OSError, ValueError) as error:
        print(f"The processes' healing reports could not be merged: {error}", file=sys.stderr)
        return
    print(f"Self-healing report: {path.resolve()}")


def _report_dir(behave_config) -> Path:
    """REPORT_DIR as the processes' hooks will read it: -D, the environment, then .env."""
    load_env_file(Path.cwd() / ".env")
    apply_user_data(getattr(behave_config, "userdata", None), [])
    return Path(Settings.from_env().report_dir)
