"""The element memory a run works with: fingerprints and healings that outlast the run.

It wraps a store and never lets it fail a run: the first store error is logged once as a
warning and the memory turns itself off for the rest of the run. Fingerprints are written at
most once per element and address per run; healings are written when the scenario that used
them has finished (kept when it passed, marked doubtful when it failed).
"""

import logging
from dataclasses import dataclass
from urllib.parse import urlsplit, urlunsplit

from ..healing_events import HEALED, REPLAY, HealingEvent
from .fingerprint import Fingerprint
from .stores import open_store
from .store import ACTIVE, DOUBTFUL, STALE, MemoryStore, StoredHealing, StoreError

_LOGGER = logging.getLogger("tervana_framework")


def page_address(url: str) -> str:
    """The page's address without its query string, as memory keys use it."""
    parts = urlsplit(url)
    return urlunsplit(parts._replace(query=""))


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

    @classmethod
    def open(cls, path, logger: logging.Logger | None = None) -> "ElementMemory | None":
        """The memory at `path` (a SQLite file, or a PostgreSQL URL); None when `path` is empty
        or the store unusable."""
        if not path or not str(path).strip():
            return None
        try:
            return cls(open_store(path), logger)
        except StoreError as error:
            (logger or _LOGGER).warning(_unavailable(error))
            return None

    @property
    def active(self) -> bool:
        return self.store is not None

    def fingerprint(self, element: str, url: str) -> Fingerprint | None:
        return self._safely(lambda store: store.fingerprint(element, page_address(url)))

    def wants_fingerprint(self, element: str, url: str) -> bool:
        """Whether the element at that address still needs its fingerprint in this run."""
        return self.active and (element, page_address(url)) not in self._recorded

    def record_fingerprint(self, element: str, url: str, fingerprint: Fingerprint) -> None:
        address = page_address(url)
        self._recorded.add((element, address))
        self._safely(lambda store: store.save_fingerprint(element, address, fingerprint))

    def replayable(self, element: str, url: str, original_selector: str) -> StoredHealing | None:
        """The stored healing of that selector when it may be replayed (neither stale nor doubtful)."""
        stored = self._safely(lambda store: store.healing(element, page_address(url), original_selector))
        return stored if stored is not None and stored.status == ACTIVE else None

    def mark_stale(self, element: str, url: str, original_selector: str) -> None:
        self._safely(lambda store: store.set_status(element, page_address(url), original_selector, STALE))

    def healing_used(self, event: HealingEvent, fingerprint: Fingerprint | None) -> None:
        """Remembers a healing the locator used until its scenario has finished."""
        self._used[id(event)] = (event, _Used(event.element, page_address(event.url), event.original_selector,
                                              event.healed_selector or "", fingerprint))

    def scenario_finished(self, events: list[HealingEvent]) -> None:
        """Keeps the healings of a passed scenario; marks those of a failed one doubtful."""
        for event in events:
            _, used = self._used.pop(id(event), (None, None))
            if used is None or event.outcome != HEALED:
                continue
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
