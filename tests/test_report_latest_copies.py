"""The latest copies of the report (healing_report.json and .html) always from one run: runs
that finish at once in real processes, seen by a reader that takes the report folder's lock."""

import json
import re
import subprocess
import sys
import time

from filelock import FileLock

from behave_runs import PACKAGE_PYTHONPATH
from tervana_framework.core.reporting.healing_report.files import LOCK_NAME, write_latest

WRITER = """
import sys, time
sys.path.insert(0, sys.argv[1])
from pathlib import Path
from tervana_framework.core.reporting.healing_report.files import write_report

def slow_page(report):
    time.sleep(0.01)  # a page takes a while to render: other runs finish meanwhile
    return f"<p>run {report['runs'][0]['run_id']}</p>"

for number in range(40):
    report = {"runs": [{"run_id": f"{sys.argv[3]}-{number}"}]}
    write_report(report, slow_page, Path(sys.argv[2]), "")
"""


def test_the_latest_json_and_html_come_from_the_same_run(tmp_path):
    writers = [subprocess.Popen([sys.executable, "-c", WRITER, PACKAGE_PYTHONPATH or ".", str(tmp_path), name])
               for name in ("a", "b", "c")]
    pairs = 0
    try:
        while any(writer.poll() is None for writer in writers):
            with FileLock(tmp_path / LOCK_NAME):
                if (tmp_path / "healing_report.html").exists():
                    from_json = json.loads((tmp_path / "healing_report.json").read_text())["runs"][0]["run_id"]
                    from_html = re.search(r"run (\S+)</p>", (tmp_path / "healing_report.html").read_text())[1]
                    assert from_json == from_html
                    pairs += 1
            time.sleep(0.002)
    finally:
        for writer in writers:
            writer.wait(timeout=60)
    assert [writer.returncode for writer in writers] == [0, 0, 0]
    assert pairs > 10


def test_latest_copies_of_a_report_in_a_subfolder_link_into_it(tmp_path):
    report = {"runs": [{"run_id": "r"}], "attempts": [{"screenshot": "r/shots/a.png"}, {"screenshot": None}],
              "failures": [{"screenshot": "r/f.png", "trace": "r/t.zip"}],
              "page_objects": {"patch_file": "page_objects.patch"}}
    write_latest(report, lambda data: json.dumps(data), tmp_path, "run-1")
    latest = json.loads((tmp_path / "healing_report.json").read_text())
    assert [attempt["screenshot"] for attempt in latest["attempts"]] == ["run-1/r/shots/a.png", None]
    assert latest["failures"] == [{"screenshot": "run-1/r/f.png", "trace": "run-1/r/t.zip"}]
    assert latest["page_objects"]["patch_file"] == "run-1/page_objects.patch"
    assert report["attempts"][0]["screenshot"] == "r/shots/a.png"  # the merged report itself unchanged
