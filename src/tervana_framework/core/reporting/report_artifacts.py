"""Pictures and traces for the report: the healed element, and the page of a failed scenario.

All are written into the run's folder beside the report and recorded by their path relative to
it. Taking one never fails a step: a page that cannot be photographed leaves a debug record.
"""

import logging

from ..shared.healing_events import HEALED, HealingEvent
from .healing_report.files import RunFolder

_ELEMENT_TIMEOUT_MS = 2000
_PAGE_TIMEOUT_MS = 5000
logger = logging.getLogger(__name__)


class ElementScreenshots:
    """Called by the element locator right after a healing, with the healed element's locator."""

    def __init__(self, folder: RunFolder, enabled: bool = True):
        self.folder = folder
        self.enabled = enabled

    def __call__(self, event: HealingEvent, locator) -> None:
        if not self.enabled or event.outcome != HEALED:
            return
        path, relative = self.folder.asset("elements", event.element, ".png")
        try:
            locator.first.screenshot(path=str(path), timeout=_ELEMENT_TIMEOUT_MS, animations="disabled")
        except Exception as error:  # hidden, detached or a closed page: the row goes without a picture
            logger.debug("No screenshot of healed element '%s': %s", event.element, error)
            return
        event.screenshot = relative


class FailureArtifacts:
    """Screenshot and Playwright trace of each failed scenario, each opt-in."""

    def __init__(self, folder: RunFolder, screenshot: bool = False, trace: bool = False):
        self.folder = folder
        self.screenshot = screenshot
        self.trace = trace
        self.failures: list[dict] = []
        self._tracing = None
        self._open = False

    def scenario_started(self, browser_context) -> None:
        self._tracing, self._open = None, True
        if self.trace and browser_context is not None:
            browser_context.tracing.start(screenshots=True, snapshots=True, sources=False)
            self._tracing = browser_context.tracing

    def scenario_finished(self, page, feature: str, scenario: str, failed: bool) -> None:
        """Before the page and its context close; keeps the trace only when the scenario failed.

        Only the first call after scenario_started counts.
        """
        if not self._open:
            return
        tracing, self._tracing, self._open = self._tracing, None, False
        if not failed:
            if tracing is not None:
                _quietly(tracing.stop)
            return
        failure = {"feature": feature, "scenario": scenario, "screenshot": "", "trace": ""}
        if self.screenshot and page is not None:
            path, relative = self.folder.asset("failures", scenario, ".png")
            if _quietly(page.screenshot, path=str(path), full_page=True, timeout=_PAGE_TIMEOUT_MS):
                failure["screenshot"] = relative
        if tracing is not None:
            path, relative = self.folder.asset("traces", scenario, ".zip")
            if _quietly(tracing.stop, path=str(path)):
                failure["trace"] = relative
        self.failures.append(failure)


def _quietly(action, **arguments) -> bool:
    try:
        action(**arguments)
        return True
    except Exception as error:  # a crashed or closed page: the failure is reported without it
        logger.debug("Could not keep a failure artifact: %s", error)
        return False
