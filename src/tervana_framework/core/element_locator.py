"""Finds page-object elements on the live page and heals selectors that stopped matching.

When a selector finds nothing within SELECTOR_TIMEOUT_MS, the healing manager is asked for a
replacement with the context of the running step; the action is retried with it and the
replacement is remembered for the rest of the run.
"""

import logging

from playwright.sync_api import TimeoutError as PlaywrightTimeoutError

from .healing_events import HEALED, NO_SUGGESTION, HealingEvent, HealingJournal
from .page_objects import PageObjectError, PageObjects

# What each action tells the healer about the element it needs.
_ACTION_PHRASES = {
    "click": "hacer click en el elemento",
    "fill": "escribir texto en el campo",
    "select": "seleccionar una opción",
    "text": "obtener/extraer información del elemento",
    "wait_for": "esperar a que el elemento esté disponible",
}
# Interactions name the kind of element exactly; for the others the step's own phrase says more.
_EXACT_ACTIONS = {"click", "fill", "select"}


class ElementNotFoundError(AssertionError):
    """A page-object element that neither its selector nor self-healing could find."""


class ElementLocator:
    def __init__(self, page, page_objects: PageObjects, healer=None, timeout_ms: int = 3000,
                 base_url: str = "", healed: dict[str, str] | None = None, logger=None,
                 journal: HealingJournal | None = None, screenshot=None):
        self.page = page
        self.page_objects = page_objects
        self.healer = healer
        self.timeout_ms = timeout_ms
        self.base_url = base_url
        self.healed = {} if healed is None else healed  # "page.element" -> healed selector
        self.logger = logger or logging.getLogger("tervana_framework")
        self.journal = journal if journal is not None else HealingJournal()
        self.screenshot = screenshot  # screenshot(event, locator), right after a healing
        self.step_text = self.scenario_name = self.feature_name = self.action_context = ""

    def set_healing_context(self, step_text="", scenario_name="", feature_name="", action_context=""):
        self.step_text = _text(step_text)
        self.scenario_name = _text(scenario_name)
        self.feature_name = _text(feature_name)
        self.action_context = _text(action_context)

    def open(self, page_name: str) -> None:
        url = self.page_objects.page(page_name).url
        if "://" not in url:
            if not self.base_url:
                raise PageObjectError(f"Page '{page_name}' has the relative url '{url}' and BASE_URL "
                                      "is not set: set BASE_URL or give the page an absolute url")
            url = f"{self.base_url.rstrip('/')}/{url.lstrip('/')}"
        self.page.goto(url)

    def click(self, name: str) -> None:
        self.locate(name, "click").click()

    def fill(self, name: str, value: str) -> None:
        self.locate(name, "fill").fill(value)

    def select(self, name: str, value: str) -> None:
        self.locate(name, "select").select_option(value)

    def text(self, name: str) -> str:
        return self.locate(name, "text").inner_text()

    def wait_for(self, name: str) -> None:
        self.locate(name, "wait_for").wait_for(state="visible")

    def is_visible(self, name: str) -> bool:
        # Never healed: a check that an element is gone must not be satisfied by a neighbour.
        return self.page.locator(self.selector_of(name)).is_visible()

    def selector_of(self, name: str) -> str:
        page_name, element, selector = self.page_objects.resolve(name)
        return self.healed.get(f"{page_name}.{element}", selector)

    def locate(self, name: str, action: str):
        """A locator for the element that is attached to the page, healing its selector if needed."""
        page_name, element, original = self.page_objects.resolve(name)
        key = f"{page_name}.{element}"
        locator = self.page.locator(self.healed.get(key, original))
        if self._attached(locator):
            return locator
        healed = self._heal(key, element, original, action)
        locator = self.page.locator(healed)
        if not self._attached(locator):
            raise ElementNotFoundError(f"Element '{key}': the healed selector '{healed}' finds nothing either")
        if self.screenshot is not None:
            self.screenshot(self.journal.events[-1], locator)  # the healing _heal just recorded
        return locator

    def _attached(self, locator) -> bool:
        try:
            locator.first.wait_for(state="attached", timeout=self.timeout_ms)
            return True
        except PlaywrightTimeoutError:
            return False

    def _heal(self, key: str, element: str, failed: str, action: str) -> str:
        missing = f"Element '{key}' not found with selector '{failed}' within {self.timeout_ms} ms"
        if self.healer is None:
            raise ElementNotFoundError(f"{missing}, and self-healing is off")
        suggestion = self.healer.attempt_heal(
            self.page, failed, element, self._action_context(action),
            self.step_text, self.scenario_name, self.feature_name)
        if not suggestion:
            self._record(key, failed, NO_SUGGESTION)
            # Read after the call: the manager turns itself off when it has no AI provider.
            why = "found no replacement" if getattr(self.healer, "enabled", True) else "is off"
            raise ElementNotFoundError(f"{missing}, and self-healing {why}")
        self._record(key, failed, HEALED, healed_selector=suggestion)
        self.healed[key] = suggestion
        self.logger.info("Healed '%s': '%s' -> '%s'", key, failed, suggestion)
        return suggestion

    def _record(self, key: str, failed: str, outcome: str, **details) -> HealingEvent:
        page_name, _, element = key.rpartition(".")
        page = self.page_objects.pages.get(page_name)
        path = getattr(page, "path", None)
        return self.journal.record(HealingEvent(
            element=key, original_selector=failed, outcome=outcome,
            page_object_file=str(path) if path else "", page_object_key=element,
            url=_page_url(self.page), step=self.step_text, scenario=self.scenario_name,
            feature=self.feature_name, **details))

    def _action_context(self, action: str) -> str:
        if action in _EXACT_ACTIONS or not self.action_context:
            return _ACTION_PHRASES[action]
        return self.action_context


def _page_url(page) -> str:
    try:
        return str(page.url)
    except Exception:  # a closed page has no address to give
        return ""


def _text(value) -> str:
    # The healer accepts exact str only.
    return "" if value is None else str(value)
