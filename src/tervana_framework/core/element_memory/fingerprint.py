"""An element's fingerprint: what identifies it on its page, taken in one round trip.

The scripts of `page_scan` read one found element and every candidate of a page alike. Besides
identity (tag, ids, names, texts, ancestry) a fingerprint carries what a tester sees around the
element (its box, its neighbours' texts, its row, card or list item and its index among that
row's look-alikes, its XPath) and the few facts the heal guard needs about the live element
(editable, disabled, interactive descendants). Fingerprints stored before the surroundings were
read have None there, and are compared on what they have.
"""

import json
import re
from dataclasses import asdict, dataclass, field, fields

from .page_scan import (CANDIDATE_CAP, CANDIDATES_JS, FIND_AND_DESCRIBE_JS, FINGERPRINT_JS, SELECTORS_JS,
                        TEST_ID_ATTRIBUTES, TEXT_CAP)

__all__ = ["CANDIDATE_CAP", "FINGERPRINT_JS", "TEST_ID_ATTRIBUTES", "TEXT_CAP", "Ancestor", "Fingerprint",
           "ScannedCandidate", "candidates_on", "fingerprint_of", "found_and_described", "scan", "unique_selectors"]


@dataclass
class Ancestor:
    tag: str = ""
    id: str = ""
    classes: list[str] = field(default_factory=list)
    index: int = 0


@dataclass
class Fingerprint:
    tag: str = ""
    id: str = ""
    name: str = ""
    type: str = ""
    role: str = ""
    classes: list[str] = field(default_factory=list)
    test_ids: dict[str, str] = field(default_factory=dict)
    aria_label: str = ""
    placeholder: str = ""
    title: str = ""
    alt: str = ""
    value: str = ""
    text: str = ""
    label: str = ""
    ancestry: list[Ancestor] = field(default_factory=list)
    index: int = 0
    # What surrounds it; None in fingerprints stored before these were read.
    href: str | None = None
    box: list[int] | None = None          # left, top, width, height in page pixels, rounded
    neighbours: list[str] | None = None   # texts beside it, nearest first
    row_text: str | None = None           # text of its row, card or list item ("" outside one)
    row_index: int | None = None          # index of that row among its look-alikes (-1 outside one)
    row_depth: int | None = None          # how many levels above the element that row is
    xpath: str | None = None
    group: int | None = None              # in a scan: the outermost candidate showing the same
                                          # text in the same box
    # Facts about the live element, for the heal guard.
    editable: bool = False
    disabled: bool = False
    readonly: bool = False
    interactive_inside: int = 0
    visible: bool = True

    @classmethod
    def from_dict(cls, data: dict) -> "Fingerprint":
        """From the script's result or a stored copy; unknown keys (a newer writer) are ignored."""
        known = {f.name for f in fields(cls)}
        values = {key: value for key, value in data.items() if key in known}
        values["ancestry"] = [Ancestor(**{k: v for k, v in a.items() if k in Ancestor.__dataclass_fields__})
                              for a in data.get("ancestry") or []]
        return cls(**values)

    def to_dict(self) -> dict:
        return asdict(self)


def fingerprint_of(locator, timeout: float | None = None) -> Fingerprint:
    """The fingerprint of the locator's first element: one round trip to the page, which waits
    up to `timeout` ms (Playwright's default when None) for the element to be attached."""
    return Fingerprint.from_dict(locator.first.evaluate(FINGERPRINT_JS, timeout=timeout))


# Selectors the browser's own CSS reads as Playwright does: no engine prefix, no chain, no
# Playwright-only pseudo-class, no text or XPath form.
_NOT_PLAIN_CSS = re.compile(r"^\s*(?:[a-z_-]+=|internal:|//|\.\.|\(|[\"'])|>>|:(?:has-text|text|text-is|text-matches|visible"
                            r"|nth-match|light|above|below|near|left-of|right-of|scope)\b", re.IGNORECASE)


def found_and_described(page, selector: str) -> Fingerprint | None:
    """The fingerprint of the first element a plain CSS selector finds now, in the one round trip
    that looks for it; None when the selector is not plain CSS or finds nothing yet (then
    `fingerprint_of` waits for it). Playwright's CSS also reads open shadow roots, the page's
    own does not: an element only there is found by the fallback."""
    if _NOT_PLAIN_CSS.search(selector):
        return None
    found = page.evaluate(FIND_AND_DESCRIBE_JS, selector)
    if not found or found == "unreadable":
        return None
    return Fingerprint.from_dict(json.loads(found))


@dataclass
class ScannedCandidate:
    position: int              # its place in the scan, for `unique_selectors`
    fingerprint: Fingerprint


def scan(page, tag: str = "", kind: str = "", hidden: bool = False) -> list[ScannedCandidate]:
    """Visible candidates of the live page in page order, read in one round trip: those of `tag`
    and, of the `kind` ("field", "control" or "text"; any when empty), the interactive elements,
    web components with a role or label, and for a text the elements showing text of their own.
    With `hidden`, the hidden ones too (their `visible` says so): for an element that was itself
    hidden when it was remembered, in a collapsed menu or tab, or shown only on hover."""
    described = json.loads(page.evaluate(CANDIDATES_JS, [tag, kind, hidden]))
    return [ScannedCandidate(position, Fingerprint.from_dict(d)) for position, d in enumerate(described)]


def candidates_on(page, tag: str = "", kind: str = "", hidden: bool = False) -> list[Fingerprint]:
    """The fingerprints of `scan`."""
    return [candidate.fingerprint for candidate in scan(page, tag, kind, hidden)]


def unique_selectors(page, position: int) -> list[str]:
    """Selectors that match the candidate at `position` of the page's last scan alone; none when
    that element has left the page."""
    return list(page.evaluate(SELECTORS_JS, position) or [])
