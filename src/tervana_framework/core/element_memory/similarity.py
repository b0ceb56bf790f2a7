"""How much a live element resembles a remembered fingerprint, on a scale from 0 to 1.

A weighted mean of per-attribute similarities, in the manner of tree-comparison healers: names
(id, test ids, name) and the name a user reads (aria-label, label, text, in that order) weigh
most, then the element's kind, classes and place in the page, then the single texts. An
attribute empty on both sides says nothing and is left out of the mean; a name or the text
present on one side only counts as a mismatch, a secondary text (placeholder, title, ...)
present on one side only is left out (an aria-label added to an icon button changes little).
A text is compared by its wording and by its meaning (the shared vocabulary's canonical words),
so a reworded button keeps its resemblance. 1.0 means every compared attribute is identical.
"""

import re
from functools import lru_cache

from rapidfuzz import fuzz

from ..vocabulary import words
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
        return _wording_score(_shown_name(a), _shown_name(b))
    if attribute == "text":
        return _wording_score(a.text.lower(), b.text.lower())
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


def _wording_score(x: str, y: str) -> float | None:
    """A text reworded to the same meaning ("Sign up" / "Create account", "Siguiente" /
    "Continuar") is as alike as the same text: the words differ, the control does not."""
    score = _text_score(x, y)
    if score is None or not x or not y:
        return score
    meant_x, meant_y = _meaning(x), _meaning(y)
    if not meant_x or not meant_y:
        return score
    return max(score, len(meant_x & meant_y) / len(meant_x | meant_y))


@lru_cache(maxsize=4096)
def _meaning(text: str) -> frozenset[str]:
    return frozenset(words(text))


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
