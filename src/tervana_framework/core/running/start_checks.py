"""Checks made once when the run starts: a run that cannot succeed stops before its first
scenario and says why; one that can go on without self-healing says so once."""

import tempfile
from pathlib import Path

from .. import ai_provider

from ..healing import manager_contract
from ..shared.settings import Settings, SettingsError, is_set


def check_folders(settings: Settings) -> None:
    """PAGE_OBJECTS_DIR, when given, names an existing folder; REPORT_DIR is created now and
    written to, so a report that cannot be written fails the run before its tests, not after."""
    problems = []
    if is_set("PAGE_OBJECTS_DIR") and not settings.page_objects_dir.is_dir():
        problems.append(_problem("PAGE_OBJECTS_DIR", settings.page_objects_dir, "an existing folder",
                                 "none there"))
    try:
        settings.report_dir.mkdir(parents=True, exist_ok=True)
        with tempfile.TemporaryFile(dir=settings.report_dir):
            pass
    except OSError as error:
        problems.append(_problem("REPORT_DIR", settings.report_dir, "a folder this run can write to",
                                 error.strerror or str(error)))
    if problems:
        raise SettingsError("; ".join(problems))


def check_env_file(logger, folder: Path = Path(".")) -> None:
    """A `.env` that is not a file (a folder, a link to nothing) is not read; unless it is a
    virtual environment, say so."""
    env = folder / ".env"
    if (env.exists() or env.is_symlink()) and not env.is_file() and not (env / "pyvenv.cfg").is_file():
        logger.warning("%s is not a file, so no settings are read from it", env.resolve())


def check_ai_provider(healer, logger) -> None:
    """With self-healing on, the manager's AI provider is made now; one that cannot be set up
    (unknown name, missing key or client library, malformed address) turns healing off with one
    warning before the first scenario instead of at the first broken selector."""
    if not getattr(healer, "enabled", False):
        return
    try:
        manager_contract.install_provider(healer, ai_provider.get_ai_provider(model=healer.model))
    except (ImportError, ValueError) as error:
        healer.enabled = False
        logger.warning("Self-healing is off: no AI provider: %s", error)


def _problem(variable: str, folder: Path, allowed: str, found: str) -> str:
    return f"{variable} is {str(folder)!r} but must be {allowed} ({found}: {folder.resolve()})"
