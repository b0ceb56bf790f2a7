"""Where a replacement for a broken selector can come from, cheapest first.

- a replay: the healing stored by an earlier run for this selector, tried with one short check;
- the memory: the live candidate that best resembles the element's remembered fingerprint, read
  in one scan of the page and ranked by `element_memory.matching` (kinds, rows the step names,
  the give-up rule per kind);
- the AI: the healing manager's `attempt_heal`, unchanged.

Each source proposes a `Candidate` (selector and the live element's fingerprint); the element
locator puts every proposal through the heal guard before it is used.
"""

from dataclasses import dataclass, field

from playwright.sync_api import Error as PlaywrightError

from ..element_memory import ElementMemory, Fingerprint, StoredHealing, fingerprint_of, similarity
from ..element_memory.fingerprint import found_and_described, scan, unique_selectors
from ..element_memory.matching import CALIBRATED_AT, Scored, decisive, kind_of, ranked
from . import manager_contract
from .heal_guard import RESEMBLANCE_FLOOR, refusal
from ..shared.healing_events import AI, MEMORY, REPLAY



@dataclass
class HealRequest:
    page: object
    healer: object
    memory: ElementMemory | None
    key: str             # "page.element"
    element: str         # the page-object name of the element
    failed_selector: str
    action: str          # click, fill, select, text, wait_for
    action_context: str  # the phrase the healer is given
    step_text: str = ""
    scenario_name: str = ""
    feature_name: str = ""
    # What the manager logged for this request and no journal event holds yet.
    manager_entries: list[dict] = field(default_factory=list)

    def register(self, selector: str) -> None:
        """A healing made outside `attempt_heal`, in the manager's healing log like its own."""
        self.manager_entries += manager_contract.register_healing(
            self.healer, failed_selector=self.failed_selector, selector=selector, element=self.element,
            action_context=self.action_context, step_text=self.step_text, scenario_name=self.scenario_name,
            feature_name=self.feature_name, page_url=str(self.page.url))

    def take_manager_entries(self) -> list[dict]:
        """The manager's entries logged since the last take, for the journal event recorded now."""
        taken, self.manager_entries = self.manager_entries, []
        return taken


@dataclass
class Candidate:
    selector: str
    source: str                      # AI, MEMORY or REPLAY
    live: Fingerprint | None         # the element the selector finds now
    remembered: Fingerprint | None   # what it should resemble, when known
    score: float | None = None       # its similarity to `remembered`


def replay(request: HealRequest, stored: StoredHealing | None = None,
           live: Fingerprint | None = None) -> Candidate | None:
    """The stored healing (`stored`, else read from the memory), when its selector still finds
    an element like the healed one (`live`, the element it finds when the caller has read it)."""
    if stored is None:
        stored = request.memory.replayable(request.key, str(request.page.url), request.failed_selector)
    if stored is None:
        return None
    if live is None:
        live = _examine(request.page, stored.healed_selector)
    score = similarity(stored.fingerprint, live) if live and stored.fingerprint else None
    if live is None or (score is not None and score < RESEMBLANCE_FLOOR):
        request.memory.mark_stale(request.key, str(request.page.url), request.failed_selector)
        return None
    return Candidate(stored.healed_selector, REPLAY, live, stored.fingerprint, score)


def from_memory(request: HealRequest, remembered: Fingerprint) -> Candidate | None:
    """The live candidate that resembles the remembered element clearly best, with a unique selector."""
    try:
        return _best_match(request, remembered)
    except PlaywrightError:  # the page changed under the scan: leave it to the AI
        return None


def _best_match(request: HealRequest, remembered: Fingerprint) -> Candidate | None:
    kind = kind_of(remembered)
    # An element remembered hidden (a collapsed menu or tab, a link shown on hover) is looked for
    # among the hidden ones too: the step that opens its menu before using it still does so.
    ranking = ranked(remembered, scan(request.page, remembered.tag, kind, hidden=not remembered.visible),
                     request.step_text)
    best = _clear_winner(request, ranking, remembered, kind,
                         getattr(request.healer, "confidence_threshold", CALIBRATED_AT))
    if best is None:
        return None
    for selector in unique_selectors(request.page, best.candidate.position):
        if _verified(request, selector, shown=best.candidate.fingerprint.visible):
            # The guard judges what the selector finds now, should the page have moved meanwhile.
            return Candidate(selector, MEMORY, _examine(request.page, selector), remembered, best.score)
    return None


def _verified(request: HealRequest, selector: str, shown: bool) -> bool:
    """The manager's check of a shown element's selector: valid, one match, visible. A hidden one,
    like the hidden element it stands in for, cannot pass the visibility part; its selector
    must be valid and find that one element all the same."""
    if shown:
        return manager_contract.finds_one_element(request.healer, request.page, selector)
    if not manager_contract.well_formed(request.healer, selector):
        return False
    try:
        return request.page.locator(selector).count() == 1
    except PlaywrightError:
        return False


def _clear_winner(request: HealRequest, ranking: list[Scored], remembered: Fingerprint, kind: str,
                  threshold: float) -> Scored | None:
    """The best candidate the guard would not refuse, when it reaches the kind's floor and leads
    the next such candidate by the kind's lead. The guard judges as it will judge the heal
    (with the remembered element and the step), and reads only as far down the ranking as the
    decision needs: past the first candidate the lead already clears, none can be a close
    runner-up."""
    def accepted(scored: Scored) -> bool:
        return refusal(request.action, request.element, request.failed_selector, scored.candidate.fingerprint,
                       remembered, step_text=request.step_text) is None
    best = next((s for s in ranking if accepted(s)), None)
    if best is None or not decisive(kind, best.score, 0.0, threshold):
        return None
    for scored in ranking[ranking.index(best) + 1:]:
        if decisive(kind, best.score, scored.score, threshold):
            return best
        if accepted(scored):
            return None
    return best


def from_ai(request: HealRequest, remembered: Fingerprint | None) -> Candidate | None:
    """The healing manager's verified answer, with the element it points at."""
    suggestion, logged = manager_contract.heal(
        request.healer, request.page, request.failed_selector, request.element, request.action_context,
        request.step_text, request.scenario_name, request.feature_name)
    request.manager_entries += logged
    if not suggestion:
        return None
    live = _examine(request.page, suggestion)
    score = similarity(remembered, live) if live and remembered else None
    return Candidate(suggestion, AI, live, remembered, score)


def _examine(page, selector: str) -> Fingerprint | None:
    """The fingerprint of the selector's first element now, without waiting; None when none."""
    locator = page.locator(selector)
    try:
        return found_and_described(page, selector) or (fingerprint_of(locator) if locator.count() else None)
    except PlaywrightError:  # detached meanwhile, or a selector the page cannot read
        return None

