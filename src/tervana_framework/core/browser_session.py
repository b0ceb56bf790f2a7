"""The run's Playwright and Chromium, and one browser context and page per scenario.

Chromium is the system's own (BROWSER_EXECUTABLE, or `chromium` on PATH, looked up when the
session is made at the start of the run, so a missing browser stops the run once, before its
first scenario), or a remote one (BROWSER_WS_ENDPOINT, BROWSER_CDP_URL), and then nothing is
launched here. It is started or connected at the first scenario that needs it, again at the
next scenario when it went away, and closed once at the end; closing is idempotent so the
normal end, behave's cleanups and the exit handler can all call it.
"""

import os
import shutil
from pathlib import Path

from playwright.sync_api import Error as PlaywrightError
from playwright.sync_api import sync_playwright

from .remote_browser import BrowserConnectionError, remote_browser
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
        if browser_context is None:
            return
        try:
            browser_context.close()
        except PlaywrightError:
            browser = browser_context.browser
            if browser is None or browser.is_connected():
                raise
            # Its browser is gone, and the context with it; the scenario's end reports that.


class BrowserSession:
    def __init__(self, settings: Settings):
        self.settings = settings
        self.remote = remote_browser(settings)
        self.executable = None if self.remote else browser_executable(settings.browser_executable)
        self._playwright = None
        self.browser = None

    def new_scenario_browser(self) -> ScenarioBrowser:
        if self.browser is not None and not self.browser.is_connected():
            self._drop_browser()
        if self.browser is None:
            self._start()
        try:
            browser_context = self.browser.new_context()
        except PlaywrightError:
            if self.browser.is_connected():
                raise
            # The connection went down since the last scenario: this one gets a new connection.
            self._drop_browser()
            self._start()
            browser_context = self.browser.new_context()
        browser_context.set_default_timeout(self.settings.action_timeout_ms)
        return ScenarioBrowser(browser_context, browser_context.new_page())

    def connection_lost(self) -> BrowserConnectionError | None:
        """The error that fails a scenario whose browser went away while it ran."""
        if self.browser is None or self.browser.is_connected():
            return None
        if self.remote is None:
            return BrowserConnectionError(
                "The browser closed during the scenario; the next scenario starts a new one")
        return BrowserConnectionError(f"The connection to the browser at {self.remote.shown} was lost "
                                      "during the scenario; the next scenario connects again")

    def _start(self) -> None:
        if self._playwright is None:
            self._playwright = sync_playwright().start()
        try:
            if self.remote is not None:
                self.browser = self.remote.connect(self._playwright, self.settings)
            else:
                self.browser = self._playwright.chromium.launch(
                    executable_path=self.executable, headless=self.settings.headless)
        except BaseException:
            self.close()
            raise

    def _drop_browser(self) -> None:
        browser, self.browser = self.browser, None
        try:
            browser.close()
        except PlaywrightError:
            pass  # already disconnected: nothing left to close

    @property
    def running(self) -> bool:
        return self._playwright is not None

    def close(self) -> None:
        # For a remote browser, close() ends this run's connection and its contexts only.
        browser, self.browser = self.browser, None
        playwright, self._playwright = self._playwright, None
        try:
            if browser is not None:
                browser.close()
        finally:
            if playwright is not None:
                playwright.stop()
