"""How much a live element resembles a remembered fingerprint, on a scale from 0 to 1.

A weighted mean of per-attribute similarities, in the manner of tree-comparison healers: names
(id, test ids, name) and the name a user reads (aria-label, label, text, in that order) weigh
most, then the element's kind, classes and place in the page, then the single texts. An
attribute empty on both sides says nothing and is left out of the mean; a name or the text
present on one side only counts as a mismatch, a secondary text (placeholder, title, ...)
present on one side only is left out (an aria-label added to an icon button changes little).
1.0 means every compared attribute is identical.
"""

import re

from rapidfuzz import fuzz

from .fingerprint import Ancestor, Fingerprint

WEIGHTS = {
    "id": 2.0, "test_ids": 2.0, "name": 1.5, "shown_name": 2.5, "text": 1.0,
    "label": 0.5, "aria_label": 0.5, "placeholder": 0.5, "title": 0.5, "alt": 0.5, "value": 0.5,
    "tag": 1.0, "type": 0.5, "role": 0.5, "classes": 1.0, "ancestry": 1.5, "index": 0.25,
}
_NAME_FIELDS = ("id", "name")
_SECONDARY_TEXTS = ("label", "aria_label", "placeholder", "title", "alt", "value")
_EXACT_FIELDS = ("tag", "type", "role")


def similarity(remembered: Fingerprint, live: Fingerprint) -> float:
    total = weight_sum = 0.0
    for attribute, weight in WEIGHTS.items():
        score = _compare(attribute, remembered, live)
        if score is not None:
            total += weight * score
            weight_sum += weight
    return total / weight_sum if weight_sum else 0.0


def _compare(attribute: str, a: Fingerprint, b: Fingerprint) -> float | None:
    if attribute in _NAME_FIELDS:
        return _text_score(_spaced(getattr(a, attribute)), _spaced(getattr(b, attribute)))
    if attribute == "shown_name":
        return _text_score(_shown_name(a), _shown_name(b))
    if attribute == "text":
        return _text_score(a.text.lower(), b.text.lower())
    if attribute in _SECONDARY_TEXTS:
        x, y = getattr(a, attribute).lower(), getattr(b, attribute).lower()
        return _text_score(x, y) if x and y else None
    if attribute in _EXACT_FIELDS:
        x, y = getattr(a, attribute), getattr(b, attribute)
        return None if not x and not y else float(x == y)
    if attribute == "classes":
        return _jaccard(set(a.classes), set(b.classes))
    if attribute == "test_ids":
        return _test_ids(a.test_ids, b.test_ids)
    if attribute == "ancestry":
        return _ancestry(a.ancestry, b.ancestry)
    return float(a.index == b.index)


def _shown_name(f: Fingerprint) -> str:
    """The name a user or a screen reader gives the element."""
    return (f.aria_label or f.label or f.text or f.value or f.alt or f.title or f.placeholder).lower()


def _text_score(x: str, y: str) -> float | None:
    if not x and not y:
        return None
    if not x or not y:
        return 0.0
    return fuzz.ratio(x, y) / 100.0


def _spaced(name: str) -> str:
    """Identifier words in order: "btnDeleteAccount" and "btn-delete-account" read alike."""
    return " ".join(re.findall(r"[a-z]+|\d+", re.sub(r"([a-z0-9])([A-Z])", r"\1 \2", name).lower()))


def _jaccard(x: set, y: set) -> float | None:
    if not x and not y:
        return None
    return len(x & y) / len(x | y)


def _test_ids(x: dict, y: dict) -> float | None:
    names = x.keys() | y.keys()
    if not names:
        return None
    return sum(_text_score(_spaced(x.get(n, "")), _spaced(y.get(n, ""))) or 0.0 for n in names) / len(names)


def _ancestry(x: list[Ancestor], y: list[Ancestor]) -> float | None:
    depth = max(len(x), len(y))
    if not depth:
        return None
    return sum(_ancestor(p, q) for p, q in zip(x, y)) / depth


def _ancestor(p: Ancestor, q: Ancestor) -> float:
    parts = [float(p.tag == q.tag), float(p.index == q.index)]
    if p.id or q.id:
        parts.append(float(p.id == q.id))
    classes = _jaccard(set(p.classes), set(q.classes))
    if classes is not None:
        parts.append(classes)
    return sum(parts) / len(parts)
