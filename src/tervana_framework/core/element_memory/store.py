"""The element memory's storage, behind one small interface every backend implements.

Entries are keyed by the page-object element ("page.element") and the page's address on the
site (see addresses.py). A backend raises `StoreError` for any failure of its own, so the memory can
turn itself off with one warning whatever the backend.
"""

import json
from abc import ABC, abstractmethod
from dataclasses import dataclass
from datetime import datetime, timedelta, timezone

from .fingerprint import Fingerprint

# status of a stored healing
ACTIVE = "active"      # replayed when the page-object selector finds nothing
STALE = "stale"        # its selector found nothing, or no longer the remembered element
DOUBTFUL = "doubtful"  # a scenario failed after using it: not replayed until healed again
RETIRED = "retired"    # the page-object selector finds the element again: kept for the record only


# The two tables every backend keeps, as plain SQL column lists (the same in each dialect).
FINGERPRINT_COLUMNS = """element TEXT NOT NULL, url TEXT NOT NULL, data TEXT NOT NULL,
    recorded_at TEXT NOT NULL, PRIMARY KEY (element, url)"""
HEALING_COLUMNS = """element TEXT NOT NULL, url TEXT NOT NULL, original_selector TEXT NOT NULL,
    healed_selector TEXT NOT NULL, fingerprint TEXT, status TEXT NOT NULL,
    healed_at TEXT NOT NULL, replay_count INTEGER NOT NULL DEFAULT 0,
    last_replayed_at TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (element, url, original_selector)"""
HEALING_FIELDS = "healed_selector, fingerprint, status, healed_at, replay_count, last_replayed_at"
# A healing's last use: its healing, or its last replay when later (both texts of now()).
LAST_USED = "CASE WHEN last_replayed_at > healed_at THEN last_replayed_at ELSE healed_at END"


class StoreError(Exception):
    """The store cannot be opened, read or written."""


@dataclass(frozen=True)
class StoredHealing:
    element: str
    url: str
    original_selector: str
    healed_selector: str
    fingerprint: Fingerprint | None
    status: str
    healed_at: str
    replay_count: int = 0
    last_replayed_at: str = ""


@dataclass(frozen=True)
class StoredFingerprint:
    element: str
    url: str
    fingerprint: Fingerprint | None
    recorded_at: str


class MemoryStore(ABC):
    @abstractmethod
    def fingerprint(self, element: str, url: str) -> Fingerprint | None:
        """The element's last recorded fingerprint at that address."""

    @abstractmethod
    def save_fingerprint(self, element: str, url: str, fingerprint: Fingerprint) -> None:
        """Records (or replaces) the element's fingerprint at that address."""

    @abstractmethod
    def healing(self, element: str, url: str, original_selector: str) -> StoredHealing | None:
        """The stored healing of that selector, whatever its status."""

    @abstractmethod
    def save_healing(self, element: str, url: str, original_selector: str, healed_selector: str,
                     fingerprint: Fingerprint | None, status: str = ACTIVE) -> None:
        """Records (or replaces) a healing; its replay count starts again at 0."""

    @abstractmethod
    def set_status(self, element: str, url: str, original_selector: str, status: str) -> None:
        """Changes a stored healing's status; nothing happens when there is none."""

    @abstractmethod
    def count_replay(self, element: str, url: str, original_selector: str) -> None:
        """One more successful replay of a stored healing."""

    @abstractmethod
    def healings(self) -> list[StoredHealing]:
        """Every stored healing, by element, address and original selector."""

    @abstractmethod
    def fingerprints(self) -> list[StoredFingerprint]:
        """Every recorded fingerprint, by element and address."""

    @abstractmethod
    def forget(self, element: str, url: str | None = None) -> int:
        """Removes the element's healings and fingerprints (at `url` only, when given); how many
        healings went."""

    @abstractmethod
    def prune(self, before: str) -> tuple[int, int]:
        """Removes healings last used (healed or replayed) before `before` (an ISO time such as
        `now()` gives) and fingerprints last recorded before it; how many of each went."""

    @abstractmethod
    def close(self) -> None:
        """Releases the backend's connection; the store is not used afterwards."""


def now(days_ago: float = 0) -> str:
    """The time, `days_ago` days back, as the stores write it (UTC, so texts compare as times)."""
    return (datetime.now(timezone.utc) - timedelta(days=days_ago)).isoformat(timespec="seconds")


def fingerprint_from_json(data: str | None) -> Fingerprint | None:
    try:
        return Fingerprint.from_dict(json.loads(data)) if data else None
    except (ValueError, TypeError, AttributeError):  # a damaged row is as good as none
        return None


def fingerprint_to_json(fingerprint: Fingerprint | None) -> str | None:
    return json.dumps(fingerprint.to_dict()) if fingerprint is not None else None


def stored_healing(element: str, url: str, original_selector: str, row) -> StoredHealing | None:
    """A healing from a row of HEALING_FIELDS, or None for no row."""
    if row is None:
        return None
    healed, fingerprint, status, healed_at, replays, replayed_at = row
    return StoredHealing(element, url, original_selector, healed, fingerprint_from_json(fingerprint),
                         status, healed_at, replays, replayed_at)


def listed_healing(row) -> StoredHealing:
    """A healing from a row of "element, url, original_selector, " + HEALING_FIELDS."""
    element, url, original_selector, *fields = row
    return stored_healing(element, url, original_selector, fields)


def listed_fingerprint(row) -> StoredFingerprint:
    """A fingerprint from a row of "element, url, data, recorded_at"."""
    element, url, data, recorded_at = row
    return StoredFingerprint(element, url, fingerprint_from_json(data), recorded_at)
