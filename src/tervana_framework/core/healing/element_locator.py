"""Finds page-object elements on the live page and heals selectors that stopped matching.

    ElementLocator(page, page_objects, healer=None, timeout_ms=3000, base_url="", healed=None,
                   logger=None, journal=None, screenshot=None, memory=None)
    locator.locate(name, action)   # a Playwright locator; also click/fill/select/text/wait_for
    locator.last_resolution        # Resolution of the last locate: element, action,
                                   # original_selector, selector (None when it failed), healed,
                                   # source ("selector", "run", "replay", "memory", "page"
                                   # or "ai"),
                                   # score (similarity to the remembered element, 0..1, or None)
                                   # and refusals ([Refusal(selector, source, reason)])

When a selector finds nothing within SELECTOR_TIMEOUT_MS, a replacement is looked for, cheapest
first: a healing stored by an earlier run (replay, one short check), the live element that best
resembles the remembered fingerprint (memory), when there is no fingerprint or no clear match for
it the live page's clear winner for the name, selector and step (page, see page_first; with
AI_PROVIDER=local or SELF_HEALING_PAGE_FIRST=true; the guard judges it against the fingerprint,
when one is remembered), and the healing manager's `attempt_heal` (AI). With the page-first scan
on, a step that quotes a text the live page shows nowhere (the book "Rebecca", withdrawn) names
an element that is gone: after a replay, no source is asked, and the step fails as not found.
Every replacement goes through the heal guard before it is used; one it refuses fails the step
with `HealRefusedError`. Right before a replacement is used the broken selector is tried once
more, without waiting: when it matches now the page was only slow, and it is used unhealed.
A replacement used is kept for the rest of the run. With an element
memory (`memory=ElementMemory.open(path)`), every element found with its own selector has its
fingerprint recorded once per run and address; memory keys hold the page's address on the site
(without host, port and query string, relative to BASE_URL; a page object with an absolute url
keeps its host). Replays and memory healings need an enabled healer (`healer.enabled`), as the
AI does.

An element known to be broken here (healed earlier in the run, or with a stored healing that
may be replayed) costs no wait for its broken selector: one look at the page for either the
page-object selector or the replacement (a `page.evaluate` when both are plain CSS, which also
reads the replacement for the guard; else one wait for either). The page-object selector, when
it is back, is used and the healing marked as no longer needed (retired); else the replacement,
a stored one through the heal guard.
"""

import logging
import re
from dataclasses import dataclass, field

from playwright.sync_api import Error as PlaywrightError
from playwright.sync_api import TimeoutError as PlaywrightTimeoutError

from ..element_memory import ElementMemory, SiteAddresses, StoredHealing, fingerprint_of
from ..element_memory.fingerprint import KnownLook, found_and_described, known_look
from . import manager_contract
from .heal_guard import PAGE_FLOOR, RESEMBLANCE_FLOOR, refusal
from ..shared.healing_events import AI, HEALED, NO_SUGGESTION, PAGE, REFUSED, REPLAY, HealingEvent, HealingJournal
from .healing_sources import Candidate, HealRequest, from_ai, from_memory, replay
from .page_first import behind_open_dialog, gone_by_quote, heal_from_page
from .page_objects import PageObjectError, PageObjects
from ..shared.settings import page_first_healing

# What each action tells the healer about the element it needs.
_ACTION_PHRASES = {
    "click": "hacer click en el elemento",
    "fill": "escribir texto en el campo",
    "select": "seleccionar una opción",
    "text": "obtener/extraer información del elemento",
    "wait_for": "esperar a que el elemento esté disponible",
}
ACTIONS = tuple(_ACTION_PHRASES)  # what `locate` accepts
# Interactions name the kind of element exactly (for the others the step's own phrase says more),
# and an open modal dialog keeps them from the page behind it.
_EXACT_ACTIONS = {"click", "fill", "select"}
_NTH_SUFFIX = re.compile(r" >> nth=\d+$")
SELECTOR, RUN = "selector", "run"  # sources besides the healing ones: its own selector, an earlier heal


class ElementNotFoundError(AssertionError):
    """A page-object element that neither its selector nor self-healing could find."""


class HealRefusedError(ElementNotFoundError):
    """A replacement selector that the heal guard refused to act on."""


@dataclass
class Refusal:
    selector: str
    source: str
    reason: str


@dataclass
class Resolution:
    """How the last `locate` found its element."""
    element: str                  # "page.element"
    action: str
    original_selector: str
    selector: str | None = None   # the selector used; None when the element was not found
    healed: bool = False
    source: str | None = SELECTOR  # None while, or when, no selector was found
    score: float | None = None
    refusals: list[Refusal] = field(default_factory=list)


class ElementLocator:
    def __init__(self, page, page_objects: PageObjects, healer=None, timeout_ms: int = 3000,
                 base_url: str = "", healed: dict[str, str] | None = None, logger=None,
                 journal: HealingJournal | None = None, screenshot=None,
                 memory: ElementMemory | None = None):
        self.page = page
        self.page_objects = page_objects
        self.healer = healer
        self.timeout_ms = timeout_ms
        self.base_url = base_url
        self.healed = {} if healed is None else healed  # "page.element" -> healed selector
        self.logger = logger or logging.getLogger("tervana_framework")
        self.journal = journal if journal is not None else HealingJournal()
        self.screenshot = screenshot  # screenshot(event, locator), right after a healing
        self.memory = memory
        if memory is not None:  # its keys name pages as this locator's site does
            memory.addresses = SiteAddresses.of(base_url, page_objects)
        self.last_resolution: Resolution | None = None
        self.page_first = page_first_healing()  # score the live page before the AI is asked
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
        if action not in _ACTION_PHRASES:  # said now, not only once a heal needs the action
            raise ValueError(f"Unknown action {action!r} for '{name}': one of {', '.join(ACTIONS)}")
        page_name, element, original = self.page_objects.resolve(name)
        key = f"{page_name}.{element}"
        resolution = self.last_resolution = Resolution(key, action, original, source=None)
        known = self._known_replacement(key, original)
        if known is not None:
            locator = self._locate_known(resolution, element, *known)
            if locator is not None:
                return locator
        else:
            if self._found(key, original):
                resolution.selector, resolution.source = original, SELECTOR
                return self.page.locator(original)
        healed = self._heal(resolution, element)
        locator = self.page.locator(healed)
        if not resolution.healed:  # the page was only slow: the selector itself matches now
            return locator
        if not self._attached(locator):
            raise ElementNotFoundError(f"Element '{key}': the healed selector '{healed}' finds nothing either")
        if self.screenshot is not None:
            self.screenshot(self.journal.events[-1], locator)  # the healing _heal just recorded
        return locator

    def _known_replacement(self, key: str, original: str) -> tuple[str, StoredHealing | None] | None:
        """The replacement of an element known to be broken here: (this run's healing, None), or
        (the stored healing's selector, the stored healing) when it may be replayed; else None."""
        if key in self.healed:
            return self.healed[key], None
        if self.memory is None or not self.memory.active or not getattr(self.healer, "enabled", False) \
                or not self.page_objects.may_heal(key):
            return None
        stored = self.memory.known_healing(key, _page_url(self.page), original)
        return (stored.healed_selector, stored) if stored is not None else None

    def _locate_known(self, resolution: Resolution, element: str, replacement: str,
                      stored: StoredHealing | None):
        """One look for the page-object selector or its known replacement, not a wait for a
        selector known to be broken; None when neither is there, or the replay is refused."""
        key, original = resolution.element, resolution.original_selector
        try:
            # A healing of this run was guarded when it was made: only a stored one is read for the guard.
            look = self._look_for_known(original, replacement, describe=stored is not None)
        except PlaywrightTimeoutError:
            if stored is not None:
                self.memory.mark_stale(key, _page_url(self.page), original)
            return None
        if look.original_back:
            return self._original_back(resolution, replacement, stored)
        if stored is None:  # healed earlier in this run, and guarded then
            resolution.selector, resolution.healed, resolution.source = replacement, True, RUN
            return self.page.locator(replacement)
        request = self._heal_request(resolution, element)
        candidate = replay(request, stored, look.replacement)
        if candidate is None or not self._accepts(resolution, request, candidate):
            return None
        # The look has just found the page-object selector still broken: no second try before use.
        locator = self.page.locator(self._use(resolution, request, candidate, failed_matches=False))
        if self.screenshot is not None:
            self.screenshot(self.journal.events[-1], locator)  # the healing _use just recorded
        return locator

    def _look_for_known(self, original: str, replacement: str, describe: bool) -> KnownLook:
        """The page-object selector's element, else the replacement's: one `page.evaluate` when the
        page's CSS can answer (no selector engine to install in a fresh document), else one wait
        for either (`locator.or_`) and a count. Raises PlaywrightTimeoutError when neither comes."""
        try:
            look = known_look(self.page, original, replacement, describe)
        except PlaywrightError:  # a page between documents: Playwright's wait sees it through
            look = None
        if look is not None:
            return look
        wanted = self.page.locator(original)
        either = wanted.or_(self.page.locator(replacement))
        found = None
        try:
            if describe:  # the first found: when the original is not among them, the replacement
                found = fingerprint_of(either, timeout=self.timeout_ms)
            else:
                either.first.wait_for(state="attached", timeout=self.timeout_ms)
        except PlaywrightTimeoutError:
            raise
        except PlaywrightError:  # gone while it was read, or a selector the page cannot read
            found = None
        return KnownLook(wanted.count() > 0, found)

    def _original_back(self, resolution: Resolution, replacement: str, stored: StoredHealing | None):
        """The page-object selector finds its element again: the healing is no longer needed."""
        key, original = resolution.element, resolution.original_selector
        self.healed.pop(key, None)
        if self.memory is not None:
            self.memory.mark_retired(key, _page_url(self.page), original)
        self.logger.info("'%s' is found with its own selector '%s' again: the healing to '%s' is no "
                         "longer needed", key, original, replacement)
        if not self._found(key, original):  # gone again meanwhile
            return None
        resolution.selector, resolution.source = original, SELECTOR
        return self.page.locator(original)

    def _heal_request(self, resolution: Resolution, element: str) -> HealRequest:
        return HealRequest(self.page, self.healer, self.memory, resolution.element, element,
                           resolution.original_selector, resolution.action,
                           self._action_context(resolution.action), self.step_text, self.scenario_name,
                           self.feature_name)

    def _found(self, key: str, selector: str) -> bool:
        """Whether the element's own page-object selector finds it attached; the first time in a
        run, its fingerprint is recorded on the way, with the one round trip that also waits for it."""
        url = _page_url(self.page)
        locator = self.page.locator(selector)
        if self.memory is None or not self.memory.wants_fingerprint(key, url):
            return self._attached(locator)
        try:
            # A plain CSS selector is found and read in one call; others, or one not there yet, wait.
            found = found_and_described(self.page, selector) or fingerprint_of(locator, timeout=self.timeout_ms)
            self.memory.record_fingerprint(key, url, found)
            return True
        except PlaywrightTimeoutError:
            return False
        except PlaywrightError:  # the element went away while it was read: look again
            return self._attached(locator)

    def _attached(self, locator) -> bool:
        try:
            locator.first.wait_for(state="attached", timeout=self.timeout_ms)
            return True
        except PlaywrightTimeoutError:
            return False

    def _heal(self, resolution: Resolution, element: str) -> str:
        key, failed, action = resolution.element, resolution.original_selector, resolution.action
        missing = f"Element '{key}' not found with selector '{failed}' within {self.timeout_ms} ms"
        if self.healer is None:
            raise ElementNotFoundError(f"{missing}, and self-healing is off")
        if not self.page_objects.may_heal(key):
            raise ElementNotFoundError(f"{missing}; its page object turns healing off for it")
        request = self._heal_request(resolution, element)
        replayed = self._replayed(resolution, request)
        if replayed is not None:
            return replayed
        gone = gone_by_quote(request) if self.page_first and getattr(self.healer, "enabled", False) else ""
        if gone:  # what the step names the element or its row by is gone: so is the element
            self._record(key, failed, NO_SUGGESTION, manager_entries=request.take_manager_entries())
            raise ElementNotFoundError(f"{missing}, and self-healing found no replacement: the step names "
                                       f"\"{gone}\", which the page shows nowhere")
        healed, remembered = self._heal_from_memory(resolution, request)
        if healed is not None:
            return healed
        if self.page_first and getattr(self.healer, "enabled", False):
            candidate = heal_from_page(request, remembered)
            if candidate is not None and self._accepts(resolution, request, candidate):
                return self._use(resolution, request, candidate)
        candidate = from_ai(request, remembered)
        if candidate is None:
            # Read after the call: the manager turns itself off when it has no AI provider. A
            # manager that is off attempted nothing, so the report has no attempt to count.
            if not getattr(self.healer, "enabled", True):
                raise ElementNotFoundError(f"{missing}, and self-healing is off")
            self._record(key, failed, NO_SUGGESTION, manager_entries=request.take_manager_entries())
            raise ElementNotFoundError(f"{missing}, and self-healing found no replacement")
        if not self._accepts(resolution, request, candidate):
            refused = resolution.refusals[-1]
            raise HealRefusedError(f"Element '{key}': the healed selector '{refused.selector}' was refused: "
                                   f"{refused.reason}")
        return self._use(resolution, request, candidate)

    def _memory_on(self) -> bool:
        return self.memory is not None and self.memory.active and getattr(self.healer, "enabled", False)

    def _replayed(self, resolution: Resolution, request: HealRequest) -> str | None:
        """The stored healing's selector, when the memory holds one that still finds its element."""
        if not self._memory_on():
            return None
        candidate = replay(request)
        if candidate is not None and self._accepts(resolution, request, candidate):
            return self._use(resolution, request, candidate)
        return None

    def _heal_from_memory(self, resolution: Resolution, request: HealRequest):
        """(healed selector or None, the element's remembered fingerprint or None): the live element
        most like the remembered one."""
        if not self._memory_on():
            return None, None
        remembered = self.memory.fingerprint(request.key, _page_url(self.page))
        candidate = from_memory(request, remembered) if remembered is not None else None
        if candidate is not None and self._accepts(resolution, request, candidate):
            return self._use(resolution, request, candidate), remembered
        return None, remembered

    def _accepts(self, resolution: Resolution, request: HealRequest, candidate: Candidate) -> bool:
        """Puts a candidate through the guard; a refused one is recorded and never offered again."""
        if candidate.live is None:
            reason = "the element it names could not be examined on the page"
        elif request.action in _EXACT_ACTIONS and behind_open_dialog(self.page, candidate.selector):
            reason = "it sits behind an open dialog, which takes the page's clicks and keys"
        else:
            floor = PAGE_FLOOR if candidate.source == PAGE else RESEMBLANCE_FLOOR
            reason = refusal(request.action, request.element, request.failed_selector, candidate.live,
                             candidate.remembered, floor=floor, step_text=request.step_text,
                             healed_selector=candidate.selector)
        if reason is None:
            return True
        resolution.refusals.append(Refusal(candidate.selector, candidate.source, reason))
        self._record(request.key, request.failed_selector, REFUSED, source=candidate.source,
                     healed_selector=candidate.selector, reason=reason,
                     manager_entries=request.take_manager_entries())
        self._forget(request.failed_selector, candidate.selector)
        if candidate.source == REPLAY:
            self.memory.mark_stale(request.key, _page_url(self.page), request.failed_selector)
        self.logger.warning("Refused healing of '%s': '%s' (%s)", request.key, candidate.selector, reason)
        return False

    def _forget(self, failed: str, refused: str) -> None:
        """The manager will neither return a refused selector from its cache nor verify it again."""
        manager_contract.reject_suggestion(self.healer, failed, _page_url(self.page), _NTH_SUFFIX.sub("", refused))

    def _use(self, resolution: Resolution, request: HealRequest, candidate: Candidate,
             failed_matches: bool | None = None) -> str:
        """Uses the candidate, unless the broken selector matches after all (asked now unless the
        caller has just looked: `failed_matches`)."""
        if self._matches_now(request.failed_selector) if failed_matches is None else failed_matches:
            return self._only_slow(resolution, request, candidate)
        if candidate.source != AI:  # the manager logs its own healings
            request.register(candidate.selector)
        resolution.selector, resolution.healed = candidate.selector, True
        resolution.source, resolution.score = candidate.source, candidate.score
        event = self._record(request.key, request.failed_selector, HEALED, source=candidate.source,
                             healed_selector=candidate.selector, manager_entries=request.take_manager_entries())
        if self.memory is not None:
            self.memory.healing_used(event, candidate.live)
        self.healed[request.key] = candidate.selector
        self.logger.info("Healed '%s' (%s): '%s' -> '%s'", request.key, candidate.source,
                         request.failed_selector, candidate.selector)
        return candidate.selector

    def _matches_now(self, selector: str) -> bool:
        try:
            return self.page.locator(selector).count() > 0
        except PlaywrightError:
            return False

    def _only_slow(self, resolution: Resolution, request: HealRequest, candidate: Candidate) -> str:
        """The selector that failed matches after all: it is used, and nothing is healed."""
        resolution.selector, resolution.source = request.failed_selector, SELECTOR
        self._found(request.key, request.failed_selector)  # its fingerprint
        if candidate.source == AI:  # the manager must not hand its answer out again from its cache
            manager_contract.forget_answer(self.healer, request.failed_selector, _page_url(self.page))
        self.logger.info("'%s' matches now with '%s': the page was only slow, nothing healed",
                         request.key, request.failed_selector)
        return request.failed_selector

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
