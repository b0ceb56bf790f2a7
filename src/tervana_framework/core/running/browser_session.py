"""The run's Playwright and Chromium, and one browser context and page per scenario.

Chromium is the system's own (BROWSER_EXECUTABLE, or `chromium` on PATH, looked up when the
session is made at the start of the run, so a missing browser stops the run once, before its
first scenario), or a remote one (BROWSER_WS_ENDPOINT, BROWSER_CDP_URL), and then nothing is
launched here. It is started or connected at the first scenario that needs it, again at the
next scenario when it went away, and closed once at the end; closing is idempotent so the
normal end, behave's cleanups and the exit handler can all call it.

A remote connection's `is_connected()` stays true for a while after its server died, and
forever when the server froze; so a connection counts as lost when a context cannot be made
in BROWSER_CONNECT_TIMEOUT_S, or when a failed scenario's browser no longer makes one in that
time. A remote browser that cannot be reached is asked again with growing pauses
(reconnect_backoff).
"""

import os
import shutil
from pathlib import Path

from playwright.sync_api import Error as PlaywrightError
from playwright.sync_api import sync_playwright

from ..shared.call_deadline import CallTimeout, within_sync_call
from .reconnect_backoff import ReconnectBackoff
from .remote_browser import BrowserConnectionError, remote_browser
from ..shared.settings import Settings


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


_BROKEN = (PlaywrightError, CallTimeout)  # what a lost, refused or frozen connection raises


class ScenarioBrowser:
    """A scenario's browser context and page."""

    def __init__(self, browser_context, page, session: "BrowserSession"):
        self.context = browser_context
        self.page = page
        self._session = session

    def close(self) -> None:
        browser_context, self.context, self.page = self.context, None, None
        if browser_context is None:
            return
        browser = browser_context.browser
        try:
            within_sync_call(self._session.settings.browser_connect_timeout_s, browser_context,
                             browser_context.close)
        except _BROKEN:
            if self._session.browser is not browser:
                return  # its browser was dropped, and the context with it; the scenario's end said so
            self._session.drop_browser()
            raise self._session.lost_error() from None


class BrowserSession:
    def __init__(self, settings: Settings):
        self.settings = settings
        self.remote = remote_browser(settings)
        self.executable = None if self.remote else browser_executable(settings.browser_executable)
        self._playwright = None
        self._backoff = ReconnectBackoff()
        self.browser = None

    def new_scenario_browser(self) -> ScenarioBrowser:
        if self.browser is not None and not self.browser.is_connected():
            self.drop_browser()
        if self.browser is not None:
            try:
                return self._open_scenario_browser()
            except _BROKEN:
                # The connection went down since the last scenario: this one gets a new connection.
                self.drop_browser()
        self._start()
        try:
            return self._open_scenario_browser()
        except _BROKEN as error:
            self.drop_browser()
            if self.remote is None:
                raise
            raise self.remote.unreachable(error) from None

    def _open_scenario_browser(self) -> ScenarioBrowser:
        deadline = self.settings.browser_connect_timeout_s
        browser_context = within_sync_call(deadline, self.browser, self.browser.new_context)
        scenario_browser = ScenarioBrowser(browser_context, None, self)
        try:
            browser_context.set_default_timeout(self.settings.action_timeout_ms)
            scenario_browser.page = within_sync_call(deadline, browser_context, browser_context.new_page)
        except BaseException:
            try:
                scenario_browser.close()
            except _BROKEN + (BrowserConnectionError,):
                pass  # the first error says what went wrong
            raise
        return scenario_browser

    def connection_lost(self, probe: bool = False) -> BrowserConnectionError | None:
        """The error that fails a scenario whose browser went away while it ran; `probe` (for a
        failed scenario) asks the browser for a context, since a closed target may be the
        connection's loss that is_connected() does not show yet."""
        if self.browser is None:
            return None
        if self.browser.is_connected() and not (probe and not self._answers()):
            return None
        self.drop_browser()
        return self.lost_error()

    def lost_error(self) -> BrowserConnectionError:
        if self.remote is None:
            return BrowserConnectionError("The browser closed during the scenario; the next scenario starts a new one")
        return self.remote.lost()

    def _answers(self) -> bool:
        deadline = self.settings.browser_connect_timeout_s
        try:
            browser_context = within_sync_call(deadline, self.browser, self.browser.new_context)
            within_sync_call(deadline, browser_context, browser_context.close)
        except _BROKEN:
            return False
        return True

    def _start(self) -> None:
        if self.remote is not None:
            self.browser = self._backoff.attempt(self._connect_remote)
            return
        self._playwright = self._playwright or sync_playwright().start()
        try:
            self.browser = self._playwright.chromium.launch(
                executable_path=self.executable, headless=self.settings.headless)
        except BaseException:
            self.close()
            raise

    def _connect_remote(self):
        self._playwright = self._playwright or sync_playwright().start()
        try:
            return self.remote.connect(self._playwright, self.settings)
        except BaseException:
            self._stop_playwright()
            raise

    def drop_browser(self) -> None:
        """Lets go of the browser (or the connection to it), also when it no longer answers."""
        browser, self.browser = self.browser, None
        if browser is None:
            return
        try:
            within_sync_call(self.settings.browser_connect_timeout_s, browser, browser.close)
        except PlaywrightError:
            pass  # already disconnected: nothing left to close
        except CallTimeout:
            # A frozen server keeps the driver's side of the connection waiting: a new driver
            # starts clean at the next connection.
            self._stop_playwright()

    @property
    def running(self) -> bool:
        return self._playwright is not None

    def close(self) -> None:
        # For a remote browser, close() ends this run's connection and its contexts only.
        try:
            self.drop_browser() if self.remote is not None else self._close_local_browser()
        finally:
            self._stop_playwright()

    def _close_local_browser(self) -> None:
        browser, self.browser = self.browser, None
        if browser is not None:
            browser.close()

    def _stop_playwright(self) -> None:
        playwright, self._playwright = self._playwright, None
        if playwright is not None:
            playwright.stop()
