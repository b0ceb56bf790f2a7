"""The healing report: one self-contained HTML page and the same data as versioned JSON.

model: the report's data, built from the run's healing journal and the healing manager;
html: the page; files: per-run file names and atomic writes; merge: several runs in one.
"""

from .files import HTML_NAME, JSON_NAME, RunFolder, new_run_id, read_report, write_report
from .html import render_html
from .merge import merge_folders, merge_reports
from .model import FORMAT, FORMAT_VERSION, build_report

__all__ = ["FORMAT", "FORMAT_VERSION", "HTML_NAME", "JSON_NAME", "RunFolder", "build_report",
           "merge_folders", "merge_reports", "new_run_id", "read_report", "render_html", "write_report"]
