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
from dataclasses import MISSING, asdict, dataclass, field, fields

from .page_scan import (CANDIDATE_CAP, CANDIDATES_JS, FIND_AND_DESCRIBE_JS, FINGERPRINT_JS, KNOWN_LOOK_JS,
                        SELECTORS_JS, TEST_ID_ATTRIBUTES, TEXT_CAP)

__all__ = ["CANDIDATE_CAP", "FINGERPRINT_JS", "TEST_ID_ATTRIBUTES", "TEXT_CAP", "Ancestor", "Fingerprint", "KnownLook",
           "ScannedCandidate", "candidates_on", "fingerprint_of", "found_and_described", "known_look", "scan",
           "unique_selectors"]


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
        """From the script's result or a stored copy; unknown keys (a newer writer) are ignored,
        missing ones take their defaults."""
        values = _known(cls, data)
        values["ancestry"] = [_built(Ancestor, _known(Ancestor, a)) for a in data.get("ancestry") or []]
        return _built(cls, values)

    def to_dict(self) -> dict:
        return asdict(self)


class _Defaults:
    """A dataclass's field names and defaults, read once."""

    def __init__(self, cls):
        self.names = frozenset(f.name for f in fields(cls))
        self.values = {f.name: f.default for f in fields(cls) if f.default is not MISSING}
        self.factories = {f.name: f.default_factory for f in fields(cls) if f.default_factory is not MISSING}

    def lean(self) -> list:
        """What a scan may leave out of its JSON (see page_scan): the defaults JSON gives back
        as they were, and the fields whose default is empty."""
        return [{name: value for name, value in self.values.items() if value is not None}, sorted(self.factories)]


_DEFAULTS = {Fingerprint: _Defaults(Fingerprint), Ancestor: _Defaults(Ancestor)}
_SCAN_LEAN = [_DEFAULTS[Fingerprint].lean(), _DEFAULTS[Ancestor].lean()]


def _known(cls, data: dict) -> dict:
    names = _DEFAULTS[cls].names
    return dict(data) if data.keys() <= names else {key: value for key, value in data.items() if key in names}


def _built(cls, values: dict):
    """The dataclass with these fields and defaults for the rest, as `cls(**values)` makes it but
    without binding 30 keyword arguments: a scan reads hundreds of candidates. The classes here
    have defaults for every field and no __post_init__."""
    defaults = _DEFAULTS[cls]
    made = object.__new__(cls)
    state = made.__dict__
    state.update(defaults.values)
    for name, factory in defaults.factories.items():
        if name not in values:
            state[name] = factory()
    state.update(values)
    return made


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
class KnownLook:
    """What the page shows of an element known to be broken: its page-object selector's element
    again, or the replacement's (with its fingerprint when it was read)."""
    original_back: bool
    replacement: Fingerprint | None = None


def known_look(page, original: str, replacement: str, describe: bool = True) -> KnownLook | None:
    """Whether the page-object selector finds an element now, else the replacement's first element
    (its fingerprint when `describe`), in one `page.evaluate`; None when either selector is not
    plain CSS, the page's CSS cannot answer for Playwright's, or neither is there yet (then
    Playwright waits for either)."""
    if _NOT_PLAIN_CSS.search(original) or _NOT_PLAIN_CSS.search(replacement):
        return None
    found = page.evaluate(KNOWN_LOOK_JS, [original, replacement, describe])
    if not found or found == "unreadable":
        return None
    if found == "original":
        return KnownLook(original_back=True)
    return KnownLook(False, Fingerprint.from_dict(json.loads(found)) if describe else None)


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
    described = json.loads(page.evaluate(CANDIDATES_JS, [tag, kind, _SCAN_LEAN, hidden]))
    return [ScannedCandidate(position, Fingerprint.from_dict(d)) for position, d in enumerate(described)]


def candidates_on(page, tag: str = "", kind: str = "", hidden: bool = False) -> list[Fingerprint]:
    """The fingerprints of `scan`."""
    return [candidate.fingerprint for candidate in scan(page, tag, kind, hidden)]


def unique_selectors(page, position: int) -> list[str]:
    """Selectors that match the candidate at `position` of the page's last scan alone; none when
    that element has left the page."""
    return list(page.evaluate(SELECTORS_JS, position) or [])
