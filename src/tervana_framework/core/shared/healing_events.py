"""The run's journal of healing attempts, as the element locator saw them.

The healing manager's own log holds what the AI loop did; the journal holds what the locator
did with it: every broken selector it tried to heal (healed by the AI, from the element memory
or by replaying a stored healing; refused by the guard; or left without a suggestion), with
the page-object file and key it came from and, once the scenario ends, whether it passed.
Each event carries the entries the manager appended to its log while the locator asked it
(see manager_contract). The report, the page-object patch and the element memory read it.
"""

from collections.abc import Callable
from dataclasses import dataclass, field, fields
from datetime import datetime

# outcome
HEALED = "healed"                # a replacement was found and used
REFUSED = "refused"              # a replacement was found and refused by the guard
NO_SUGGESTION = "no_suggestion"  # nothing usable was found
# source
AI = "ai"
MEMORY = "memory"
REPLAY = "replay"
PAGE = "page"  # the live page scored without a fingerprint, before the AI (page_first)


@dataclass
class HealingEvent:
    element: str                      # "page.element"
    original_selector: str
    outcome: str                      # HEALED, REFUSED or NO_SUGGESTION
    source: str = AI                  # AI, MEMORY or REPLAY
    healed_selector: str | None = None
    reason: str = ""                  # why it was refused, or why nothing was found
    page_object_file: str = ""        # as loaded, e.g. "pages/login.yaml"
    page_object_key: str = ""         # the element's key in that file
    url: str = ""
    step: str = ""
    scenario: str = ""
    feature: str = ""
    screenshot: str = ""              # path of a PNG of the healed element, when taken
    scenario_passed: bool | None = None
    timestamp: str = field(default_factory=lambda: datetime.now().isoformat(timespec="seconds"))
    # The healing manager's log entries written for this attempt, as it wrote them: the AI's
    # suggestions tried by `attempt_heal`, or the one entry of a healing registered with it.
    manager_entries: list[dict] = field(default_factory=list, repr=False, compare=False)

    def to_dict(self) -> dict:
        """The event's own fields (the manager's entries are the report's to place)."""
        return {f.name: getattr(self, f.name) for f in fields(self) if f.name != "manager_entries"}


class HealingJournal:
    """Append-only list of the run's healing events; listeners hear of each one as it comes."""

    def __init__(self):
        self.events: list[HealingEvent] = []
        self.listeners: list[Callable[[HealingEvent], None]] = []

    def record(self, event: HealingEvent) -> HealingEvent:
        self.events.append(event)
        for listener in self.listeners:
            listener(event)
        return event

    def open_events(self, feature: str, scenario: str) -> list[HealingEvent]:
        """Events of a scenario whose outcome is not known yet."""
        return [e for e in self.events
                if e.scenario == scenario and e.feature == feature and e.scenario_passed is None]

    def scenario_finished(self, feature: str, scenario: str, passed: bool) -> list[HealingEvent]:
        """Marks the scenario's events with its result and returns them."""
        finished = self.open_events(feature, scenario)
        for event in finished:
            event.scenario_passed = passed
        return finished
