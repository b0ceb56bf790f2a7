"""Where a run's report files go, and writing them so that concurrent runs never clash.

Each run writes `healing_report-<run id>.html` and `.json`, and its pictures and traces under
the folder `<run id>/`, all in the report folder; then it replaces `healing_report.html` and
`.json`, the stable copies of the latest run, atomically (write a temporary file, then
os.replace), so a reader never sees half a file whichever run finishes last. Both copies are
made first and then replaced together under the report folder's lock, so they always come
from the same run.
"""

import json
import re
import secrets
from datetime import datetime
from pathlib import Path

from filelock import FileLock

from ..atomic_files import write_atomically
from .model import FORMAT, FORMAT_VERSION

HTML_NAME = "healing_report.html"
JSON_NAME = "healing_report.json"
LOCK_NAME = ".healing_report.lock"  # held while the latest copies are replaced


def new_run_id(now: datetime | None = None) -> str:
    """Sorts by start time; the random part keeps runs started in the same second apart."""
    return f"{(now or datetime.now()):%Y%m%d-%H%M%S}-{secrets.token_hex(3)}"


def slug(text: str, limit: int = 60) -> str:
    """A file-name part made of a name: letters, digits and dashes."""
    return re.sub(r"[^\w]+", "-", text, flags=re.ASCII).strip("-").lower()[:limit] or "unnamed"


class RunFolder:
    """The report folder of one run, and unique paths for the run's pictures and traces."""

    def __init__(self, report_dir: Path | str, run_id: str):
        self.report_dir = Path(report_dir)
        self.run_id = run_id
        self._used: set[str] = set()

    def asset(self, kind: str, name: str, suffix: str) -> tuple[Path, str]:
        """(absolute path, path relative to the report folder) for a new file; folders made."""
        base = f"{self.run_id}/{kind}/{slug(name)}"
        relative, number = f"{base}{suffix}", 1
        while relative in self._used:
            number += 1
            relative = f"{base}-{number}{suffix}"
        self._used.add(relative)
        path = self.report_dir / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        return path.resolve(), relative

    def write(self, report: dict, render_html) -> Path:
        """Writes the run's own files and the latest copies; returns the run's HTML path."""
        write_patch(report, self.report_dir, f"{self.run_id}/page_objects.patch")
        html_path = write_report(report, render_html, self.report_dir, f"-{self.run_id}")
        write_report(report, render_html, self.report_dir, "")
        return html_path


def write_patch(report: dict, folder: Path, relative: str) -> None:
    """The page-object patch as a file too, for `git apply`; its path goes into the report."""
    patch = report["page_objects"].get("patch")
    if patch:
        path = folder / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        write_atomically(path, patch)
        report["page_objects"]["patch_file"] = relative


def write_report(report: dict, render_html, folder: Path, suffix: str) -> Path:
    """Writes the report's JSON and HTML; `suffix` "" means the latest copies."""
    folder.mkdir(parents=True, exist_ok=True)
    json_path = folder / JSON_NAME.replace(".json", f"{suffix}.json")
    html_path = folder / HTML_NAME.replace(".html", f"{suffix}.html")
    texts = json.dumps(report, indent=2, ensure_ascii=False) + "\n", render_html(report)
    if suffix:
        _replace_both(json_path, html_path, texts)
    else:
        with FileLock(folder / LOCK_NAME):
            _replace_both(json_path, html_path, texts)
    return html_path


def write_latest(report: dict, render_html, folder: Path, where: str) -> Path:
    """The latest copies in `folder` of a report that lies in its subfolder `where`: the
    report's links to its pictures, traces and patch are made relative to `folder`."""
    return write_report(_rebased(report, where.rstrip("/") + "/"), render_html, Path(folder), "")


def _rebased(report: dict, prefix: str) -> dict:
    def moved(item: dict, keys) -> dict:
        return {**item, **{key: prefix + item[key] for key in keys
                           if isinstance(item.get(key), str) and item[key] and not Path(item[key]).is_absolute()}}
    rebased = dict(report)
    rebased["attempts"] = [moved(item, ("screenshot", "trace")) for item in report.get("attempts", [])]
    rebased["failures"] = [moved(item, ("screenshot", "trace")) for item in report.get("failures", [])]
    if "page_objects" in report:
        rebased["page_objects"] = moved(report["page_objects"], ("patch_file",))
    return rebased


def _replace_both(json_path: Path, html_path: Path, texts: tuple[str, str]) -> None:
    write_atomically(json_path, texts[0])
    write_atomically(html_path, texts[1])


def read_report(path: Path) -> dict:
    """A report written by write_report (any run's file, or the latest copy)."""
    data = json.loads(Path(path).read_text(encoding="utf-8"))
    if not isinstance(data, dict) or data.get("format") != FORMAT:
        raise ValueError(f"{path}: not a healing report")
    if data.get("version", 0) > FORMAT_VERSION:
        raise ValueError(f"{path}: report format version {data['version']} is newer than this "
                         f"framework reads ({FORMAT_VERSION}); upgrade tervana_framework")
    return data
