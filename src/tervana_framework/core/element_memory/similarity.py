"""How much a live element resembles a remembered fingerprint, on a scale from 0 to 1.

A weighted mean of per-attribute similarities, in the manner of tree-comparison healers: names
(id, test ids, name) and the name a user reads (aria-label, label, text, in that order) weigh
most, then the element's kind, classes and place in the page, then the single texts. An
attribute empty on both sides says nothing and is left out of the mean; a name or the text
present on one side only counts as a mismatch, but an id or test id given to an element that had
none is left out (test hooks are added release by release), as is a secondary text (placeholder,
title, ...) present on one side only (an aria-label added to an icon button changes little).
Test ids are compared by value, whichever attribute holds them.
A text is compared by its wording and by its meaning (the shared vocabulary's canonical words),
so a reworded button keeps its resemblance. 1.0 means every compared attribute is identical.

What surrounds the element weighs as in Similo-style healers, below names and texts: the texts
beside it and of its row, card or list item tell look-alikes apart; its box, XPath and index
among the row's look-alikes are tie-breakers. A fingerprint stored before these were read has
None there and is compared on what it has. Zebra classes (row1/row2, odd/even) and generated ids
(ember123, a long number) say nothing about what an element is and are left out. Whether it is
shown counts only when one of the two is hidden: an element remembered in a collapsed menu or
tab is looked for among the hidden ones first.
"""

import re
from functools import lru_cache

from rapidfuzz import fuzz

from ..shared.vocabulary import words
from .fingerprint import Ancestor, Fingerprint

WEIGHTS = {
    "id": 2.0, "test_ids": 2.0, "name": 1.5, "shown_name": 2.5, "text": 1.0,
    "label": 0.5, "aria_label": 0.5, "placeholder": 0.5, "title": 0.5, "alt": 0.5, "value": 0.5, "href": 0.5,
    "tag": 1.0, "type": 0.5, "role": 0.5, "classes": 1.0, "ancestry": 1.5, "index": 0.25,
    "neighbours": 1.0, "row_text": 1.0, "row_index": 0.25, "box": 0.5, "xpath": 0.5, "visible": 1.0,
}
_NAME_FIELDS = ("name",)
_SECONDARY_TEXTS = ("label", "aria_label", "placeholder", "title", "alt", "value", "href")
_GENERATED_ID = re.compile(r"\d{3,}|^(?:ember|ext-|react|mat-|ng-|j_id|yui|ui-id|gen|uid|auto)", re.IGNORECASE)
_DIGITS = re.compile(r"\d+")
_ZEBRA = re.compile(r"^(?:odd|even|alt|alternate)$")
_NEARBY_PIXELS = 300  # a box moved this far has kept no place
_EXACT_FIELDS = ("tag", "type", "role")


def similarity(remembered: Fingerprint, live: Fingerprint) -> float:
    total, weight_sum = weighed(remembered, live)
    return total / weight_sum if weight_sum else 0.0


def weighed(remembered: Fingerprint, live: Fingerprint) -> tuple[float, float]:
    """(weighted sum of the compared attributes' similarities, sum of their weights), for a
    caller that adds evidence of its own to the mean."""
    total = weight_sum = 0.0
    for attribute, weight in WEIGHTS.items():
        score = _compare(attribute, remembered, live)
        if score is not None:
            total += weight * score
            weight_sum += weight
    return total, weight_sum


def _compare(attribute: str, a: Fingerprint, b: Fingerprint) -> float | None:
    if attribute in _SURROUNDINGS:
        x, y = getattr(a, attribute), getattr(b, attribute)
        return None if x is None or y is None else _SURROUNDINGS[attribute](x, y)
    if attribute == "id":
        if not a.id or _GENERATED_ID.search(a.id) or _GENERATED_ID.search(b.id):
            return None
        return _text_score(_spaced(a.id), _spaced(b.id))
    if attribute in _NAME_FIELDS:
        return _text_score(_spaced(getattr(a, attribute)), _spaced(getattr(b, attribute)))
    if attribute == "shown_name":
        return _wording_score(_shown_name(a), _shown_name(b))
    if attribute == "text":
        if bool(a.text) != bool(b.text) and _shown_name(a) == _shown_name(b):
            return None  # an icon button whose text became its aria-label: its name says it all
        return _wording_score(a.text.lower(), b.text.lower())
    if attribute in _SECONDARY_TEXTS:
        x, y = (getattr(a, attribute) or "").lower(), (getattr(b, attribute) or "").lower()
        return _text_score(x, y) if x and y else None
    if attribute in _EXACT_FIELDS:
        x, y = getattr(a, attribute), getattr(b, attribute)
        return None if not x and not y else float(x == y)
    if attribute == "visible":  # said only when one is hidden: a hidden element stays hidden
        return None if a.visible and b.visible else float(a.visible == b.visible)
    if attribute == "classes":
        return _jaccard(_plain_classes(a.classes), _plain_classes(b.classes))
    if attribute == "test_ids":
        return _test_ids(a.test_ids, b.test_ids)
    if attribute == "ancestry":
        return _ancestry(a.ancestry, b.ancestry)
    return float(a.index == b.index)


def _plain_classes(classes: list[str]) -> frozenset[str]:
    return _plain_class_set(tuple(classes))


@lru_cache(maxsize=4096)
def _plain_class_set(classes: tuple[str, ...]) -> frozenset[str]:
    """Classes without the numbers and parities that only say where a row is."""
    plain = {_DIGITS.sub("", c).strip("-_") for c in classes}
    return frozenset(c for c in plain if c and not _ZEBRA.match(c))


def _neighbours(x: list[str], y: list[str]) -> float | None:
    """How well the remembered neighbour texts are found beside the candidate, nearest first."""
    if not x and not y:
        return None
    if not x or not y:
        return 0.0
    return sum(max(fuzz.ratio(t, u, processor=str.lower) for u in y) for t in x) / (100.0 * len(x))


def _row_text(x: str, y: str) -> float | None:
    if not x and not y:
        return None
    return fuzz.ratio(x.lower(), y.lower()) / 100.0 if x and y else 0.0


def _row_index(x: int, y: int) -> float | None:
    return None if x < 0 and y < 0 else float(x == y)


def _box(x: list[int], y: list[int]) -> float | None:
    """Place and size on the page, each half: near and alike scores 1, far or unlike 0."""
    if len(x) != 4 or len(y) != 4 or not (x[2] and x[3]):
        return None
    distance = ((x[0] - y[0]) ** 2 + (x[1] - y[1]) ** 2) ** 0.5
    place = max(0.0, 1 - distance / _NEARBY_PIXELS)
    size = (min(x[2], y[2]) / max(x[2], y[2], 1)) * (min(x[3], y[3]) / max(x[3], y[3], 1))
    return (place + size) / 2


def _xpath(x: str, y: str) -> float | None:
    return fuzz.ratio(x, y) / 100.0 if x and y else None


_SURROUNDINGS = {"neighbours": _neighbours, "row_text": _row_text, "row_index": _row_index, "box": _box,
                 "xpath": _xpath}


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


@lru_cache(maxsize=4096)
def _spaced(name: str) -> str:
    """Identifier words in order: "btnDeleteAccount" and "btn-delete-account" read alike."""
    return " ".join(re.findall(r"[a-z]+|\d+", re.sub(r"([a-z0-9])([A-Z])", r"\1 \2", name).lower()))


def _jaccard(x: set, y: set) -> float | None:
    if not x and not y:
        return None
    return len(x & y) / len(x | y)


def _test_ids(x: dict, y: dict) -> float | None:
    """Test ids compared by value, whichever attribute holds them: an app that moves its
    data-test-id to data-testid keeps its elements' names."""
    if not x:  # hooks added to an element that had none say nothing against it
        return None
    found = [_spaced(value) for value in y.values()]
    matched = sum(max((fuzz.ratio(_spaced(value), other) for other in found), default=0.0) for value in x.values())
    return matched / (100.0 * max(len(x), len(y)))


def _ancestry(x: list[Ancestor], y: list[Ancestor]) -> float | None:
    depth = max(len(x), len(y))
    if not depth:
        return None
    return sum(_ancestor(p, q) for p, q in zip(x, y)) / depth


def _ancestor(p: Ancestor, q: Ancestor) -> float:
    total, count = float(p.tag == q.tag) + float(p.index == q.index), 2
    if p.id or q.id:
        total, count = total + float(p.id == q.id), count + 1
    if p.classes or q.classes:
        # Classes the plain reading drops (parities, positions) may leave nothing to compare.
        classes = _jaccard(_plain_classes(p.classes), _plain_classes(q.classes))
        if classes is not None:
            total, count = total + classes, count + 1
    return total / count
