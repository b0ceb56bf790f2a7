"""The element memory a run works with: fingerprints and healings that outlast the run.

It wraps a store and never lets it fail a run: the first store error is logged once as a
warning and the memory turns itself off for the rest of the run. Fingerprints are written at
most once per element and address per run; healings are written when the scenario that used
them has finished (kept when it passed, marked doubtful when it failed). Addresses become keys
through `addresses` (see addresses.py): the locator that uses the memory sets it for its site.
"""

import logging
from dataclasses import dataclass

from ..shared.healing_events import HEALED, REPLAY, HealingEvent
from .addresses import SiteAddresses
from .fingerprint import Fingerprint
from .stores import open_store
from .store import ACTIVE, DOUBTFUL, RETIRED, STALE, MemoryStore, StoredHealing, StoreError, now

_LOGGER = logging.getLogger("tervana_framework")


@dataclass
class _Used:
    """A healing the locator used, waiting for its scenario's result."""
    element: str
    url: str
    original_selector: str
    healed_selector: str
    fingerprint: Fingerprint | None


class ElementMemory:
    def __init__(self, store: MemoryStore, logger: logging.Logger | None = None):
        self.store: MemoryStore | None = store
        self.logger = logger or _LOGGER
        self._recorded: set[tuple[str, str]] = set()
        self._used: dict[int, tuple[HealingEvent, _Used]] = {}
        self._known: dict[tuple[str, str, str], StoredHealing | None] = {}
        self.addresses = SiteAddresses()  # (element, url) -> the address its keys hold

    @classmethod
    def open(cls, path, logger: logging.Logger | None = None,
             max_age_days: float | None = None) -> "ElementMemory | None":
        """The memory at `path` (a SQLite file, or a PostgreSQL URL); None when `path` is empty
        or the store unusable. With `max_age_days`, what has not been used for that long goes."""
        if not path or not str(path).strip():
            return None
        try:
            memory = cls(open_store(path), logger)
        except StoreError as error:
            (logger or _LOGGER).warning(_unavailable(error))
            return None
        if max_age_days:
            memory.prune(max_age_days)
        return memory

    def prune(self, days: float) -> None:
        """Drops healings not used (healed or replayed) for `days` days, and fingerprints not
        recorded for as long."""
        pruned = self._safely(lambda store: store.prune(now(days)))
        if pruned and any(pruned):
            self.logger.info("Element memory: pruned %d healing(s) and %d fingerprint(s) unused for %g day(s)",
                             *pruned, days)

    @property
    def active(self) -> bool:
        return self.store is not None

    def fingerprint(self, element: str, url: str) -> Fingerprint | None:
        return self._safely(lambda store: store.fingerprint(element, self.addresses(element, url)))

    def wants_fingerprint(self, element: str, url: str) -> bool:
        """Whether the element at that address still needs its fingerprint in this run."""
        return self.active and (element, self.addresses(element, url)) not in self._recorded

    def record_fingerprint(self, element: str, url: str, fingerprint: Fingerprint) -> None:
        address = self.addresses(element, url)
        self._recorded.add((element, address))
        self._safely(lambda store: store.save_fingerprint(element, address, fingerprint))

    def replayable(self, element: str, url: str, original_selector: str) -> StoredHealing | None:
        """The stored healing of that selector when it may be replayed (neither stale nor doubtful)."""
        address = self.addresses(element, url)
        stored = self._safely(lambda store: store.healing(element, address, original_selector))
        return stored if stored is not None and stored.status == ACTIVE else None

    def known_healing(self, element: str, url: str, original_selector: str) -> StoredHealing | None:
        """`replayable`, read from the store once per run and key: the locator asks it before every
        wait, so that a selector known to be broken is not waited for in vain."""
        key = (element, self.addresses(element, url), original_selector)
        if key not in self._known:
            self._known[key] = self.replayable(element, url, original_selector)
        return self._known[key]

    def mark_stale(self, element: str, url: str, original_selector: str) -> None:
        self._set_status(element, url, original_selector, STALE)

    def mark_retired(self, element: str, url: str, original_selector: str) -> None:
        """The page-object selector finds its element again: the healing is no longer needed."""
        self._set_status(element, url, original_selector, RETIRED)

    def _set_status(self, element: str, url: str, original_selector: str, status: str) -> None:
        address = self.addresses(element, url)
        self._known.pop((element, address, original_selector), None)
        self._safely(lambda store: store.set_status(element, address, original_selector, status))

    def healing_used(self, event: HealingEvent, fingerprint: Fingerprint | None) -> None:
        """Remembers a healing the locator used until its scenario has finished."""
        address = self.addresses(event.element, event.url)
        self._used[id(event)] = (event, _Used(event.element, address, event.original_selector,
                                              event.healed_selector or "", fingerprint))

    def scenario_finished(self, events: list[HealingEvent]) -> None:
        """Keeps the healings of a passed scenario; marks those of a failed one doubtful."""
        for event in events:
            _, used = self._used.pop(id(event), (None, None))
            if used is None or event.outcome != HEALED:
                continue
            self._known.pop((used.element, used.url, used.original_selector), None)
            self._safely(lambda store: _settle(store, event, used))

    def close(self) -> None:
        store, self.store = self.store, None
        if store is not None:
            try:
                store.close()
            except StoreError as error:
                self.logger.warning(_unavailable(error))

    def _safely(self, work):
        if self.store is None:
            return None
        try:
            return work(self.store)
        except StoreError as error:
            self.logger.warning(_unavailable(error))
            self.close()
            return None


def _settle(store: MemoryStore, event: HealingEvent, used: _Used) -> None:
    key = (used.element, used.url, used.original_selector)
    if not event.scenario_passed:
        stored = store.healing(*key)
        if stored is not None and stored.healed_selector == used.healed_selector:
            store.set_status(*key, DOUBTFUL)
        else:
            store.save_healing(*key, used.healed_selector, used.fingerprint, DOUBTFUL)
        return
    if event.source == REPLAY:
        store.count_replay(*key)
    else:
        store.save_healing(*key, used.healed_selector, used.fingerprint, ACTIVE)
    if used.fingerprint is not None:
        store.save_fingerprint(used.element, used.url, used.fingerprint)


def _unavailable(error: Exception) -> str:
    return f"Element memory unavailable, the run goes on without it: {error}"
