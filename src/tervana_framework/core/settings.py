"""The framework's own settings, read from the environment in one place.

The hooks load `.env` before the framework reads them, so a project's `.env` and the process
environment both count (the process wins). Relative folders are taken from the working
directory, which for behave is the project folder.
"""

import os
from dataclasses import dataclass
from pathlib import Path

_TRUE = {"1", "true", "yes", "on"}
_FALSE = {"0", "false", "no", "off"}


@dataclass(frozen=True)
class Settings:
    base_url: str = ""
    headless: bool = True
    browser_executable: str = ""
    selector_timeout_ms: int = 3000
    action_timeout_ms: int = 10000
    page_objects_dir: Path = Path("pages")
    report_dir: Path = Path("reports")
    log_level: str = "INFO"
    fail_on_heal: bool = False
    healed_element_screenshots: bool = True
    screenshot_on_failure: bool = False
    trace_on_failure: bool = False

    @classmethod
    def from_env(cls) -> "Settings":
        return cls(
            base_url=os.getenv("BASE_URL", "").strip(),
            headless=_flag("HEADLESS", True),
            browser_executable=os.getenv("BROWSER_EXECUTABLE", "").strip(),
            selector_timeout_ms=_number("SELECTOR_TIMEOUT_MS", 3000),
            action_timeout_ms=_number("ACTION_TIMEOUT_MS", 10000),
            page_objects_dir=Path(os.getenv("PAGE_OBJECTS_DIR", "pages")),
            report_dir=Path(os.getenv("REPORT_DIR", "reports")),
            log_level=os.getenv("LOG_LEVEL", "INFO").strip().upper() or "INFO",
            fail_on_heal=_flag("SELF_HEALING_FAIL_ON_HEAL", False),
            healed_element_screenshots=_flag("HEALED_ELEMENT_SCREENSHOTS", True),
            screenshot_on_failure=_flag("SCREENSHOT_ON_FAILURE", False),
            trace_on_failure=_flag("TRACE_ON_FAILURE", False),
        )


def _flag(name: str, default: bool) -> bool:
    text = os.getenv(name, "").strip().lower()
    if text in _TRUE:
        return True
    if text in _FALSE:
        return False
    if text:
        raise ValueError(f"{name} must be true or false, not '{text}'")
    return default


def _number(name: str, default: int) -> int:
    text = os.getenv(name, "").strip()
    if not text:
        return default
    try:
        return int(text)
    except ValueError:
        raise ValueError(f"{name} must be a whole number of milliseconds, not '{text}'") from None
