"""The run's Playwright and Chromium, and one browser context and page per scenario.

Chromium is the system's own: BROWSER_EXECUTABLE, or `chromium` on PATH, looked up when the
session is made at the start of the run, so a missing browser stops the run once, before its
first scenario. It is started at the first scenario that needs it and closed once at the end;
closing is idempotent so the normal end, behave's cleanups and the exit handler can all call it.
"""

import os
import shutil
from pathlib import Path

from playwright.sync_api import sync_playwright

from .settings import Settings


class BrowserNotFoundError(RuntimeError):
    pass


def browser_executable(configured: str) -> str:
    if configured:
        if not Path(configured).is_file():
            raise BrowserNotFoundError(f"BROWSER_EXECUTABLE points to '{configured}', which is not a file")
        if not os.access(configured, os.X_OK):
            raise BrowserNotFoundError(f"BROWSER_EXECUTABLE points to '{configured}', which is not executable")
        return configured
    found = shutil.which("chromium")
    if not found:
        raise BrowserNotFoundError(
            "No Chromium found: set BROWSER_EXECUTABLE to the browser's path or put 'chromium' on PATH")
    return found


class ScenarioBrowser:
    """A scenario's browser context and page."""

    def __init__(self, browser_context, page):
        self.context = browser_context
        self.page = page

    def close(self) -> None:
        browser_context, self.context, self.page = self.context, None, None
        if browser_context is not None:
            browser_context.close()


class BrowserSession:
    def __init__(self, settings: Settings):
        self.settings = settings
        self.executable = browser_executable(settings.browser_executable)
        self._playwright = None
        self.browser = None

    def new_scenario_browser(self) -> ScenarioBrowser:
        if self.browser is None:
            self._launch()
        browser_context = self.browser.new_context()
        browser_context.set_default_timeout(self.settings.action_timeout_ms)
        return ScenarioBrowser(browser_context, browser_context.new_page())

    def _launch(self) -> None:
        self._playwright = sync_playwright().start()
        try:
            self.browser = self._playwright.chromium.launch(
                executable_path=self.executable, headless=self.settings.headless)
        except BaseException:
            self.close()
            raise

    @property
    def running(self) -> bool:
        return self._playwright is not None

    def close(self) -> None:
        browser, self.browser = self.browser, None
        playwright, self._playwright = self._playwright, None
        try:
            if browser is not None:
                browser.close()
        finally:
            if playwright is not None:
                playwright.stop()
