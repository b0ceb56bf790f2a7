"""Scores how well each element of the page fits the element a failed selector meant.

Evidence: the words of the page-object name and of the failed selector found in the element's
identifying attributes and text, the element's kind against the wanted action, and how close
its id, name or test id is to the failed value.
"""

import difflib
import re
from dataclasses import dataclass

from .html_tree import Element
from .vocabulary import kind_hints, word_match, words

# How telling a word is, by where it is found on the element.
_FIELD_WEIGHTS = {
    "id": 3.0, "data-testid": 3.0, "data-test": 3.0, "data-qa": 3.0, "data-cy": 3.0,
    "name": 3.0, "aria-label": 2.5, "placeholder": 2.5, "label": 2.5, "value": 2.5,
    "text": 2.5, "title": 2.0, "alt": 2.0, "type": 2.0, "class": 1.5, "href": 1.0,
}
_STRONG = 1.5          # at least one word found this strongly, or no candidate at all
_SELECTOR_SHARE = 0.5  # words only in the failed selector count half: they may be outdated
_CLICK_TYPES = {"submit", "button", "reset", "image", "checkbox", "radio"}
_CLICK_ROLES = {"button", "link", "tab", "menuitem", "checkbox", "radio", "switch", "option"}
_NOT_FILLABLE = _CLICK_TYPES | {"hidden", "file", "range", "color"}


@dataclass
class Target:
    name_words: list[str]
    selector_words: list[str]
    action: str | None          # "click", "fill", "select" or None
    hints: set[str]             # kinds named by the element name
    failed_value: tuple[str, str] | None  # (attribute, value) the failed selector relied on


def element_kind(element: Element) -> set[str]:
    tag, attrs = element.tag, element.attrs
    kind_type = attrs.get("type", "text").lower()
    role = attrs.get("role", "").lower()
    kinds = set()
    if tag in ("button", "summary") or (tag == "input" and kind_type in _CLICK_TYPES) \
            or role in _CLICK_ROLES or "onclick" in attrs:
        kinds.add("click")
    if tag == "a" and "href" in attrs or role == "link":
        kinds |= {"click", "link"}
    if (tag == "input" and kind_type not in _NOT_FILLABLE) or tag == "textarea" \
            or attrs.get("contenteditable") in ("", "true") or role == "textbox":
        kinds.add("fill")
    if tag == "select" or role in ("listbox", "combobox"):
        kinds.add("select")
    if tag == "input" and kind_type in ("checkbox", "radio"):
        kinds.add("check")
    return kinds


def score(element: Element, target: Target, label: str) -> float | None:
    """A score, or None when the element is out of the question."""
    kinds = element_kind(element)
    if target.action in ("fill", "select") and target.action not in kinds:
        return None
    fields = _fields(element, label)
    name_part = sum(_best(word, fields) for word in target.name_words)
    extra = [word for word in target.selector_words if word not in target.name_words]
    selector_part = _SELECTOR_SHARE * sum(_best(word, fields) for word in extra)
    similarity = _similarity(element, target.failed_value)
    strongest = max((_best(word, fields) for word in target.name_words + extra), default=0.0)
    if strongest < _STRONG and similarity < 0.8:
        return None
    return name_part + selector_part + 2.0 * similarity + _kind_bonus(kinds, target)


def _kind_bonus(kinds: set[str], target: Target) -> float:
    if target.action == "click":
        return 1.0 if "click" in kinds else -1.5
    if target.action:
        return 1.0
    if target.hints:
        return 1.0 if target.hints & kinds else -1.0
    return 0.0


def _fields(element: Element, label: str) -> dict[str, list[str]]:
    attrs = element.attrs
    fields = {name: words(attrs[name]) for name in _FIELD_WEIGHTS if name in attrs}
    fields["class"] = words(" ".join(element.classes))
    fields["text"] = words(element.text())
    fields["label"] = words(label)
    if element.tag != "input" or attrs.get("type", "").lower() not in _CLICK_TYPES:
        fields.pop("value", None)  # a typed value says nothing about which field it is
    return fields


def _best(word: str, fields: dict[str, list[str]]) -> float:
    best = 0.0
    for field, found in fields.items():
        if not found:
            continue
        weight = _FIELD_WEIGHTS[field]
        if field == "text":
            # A long text (a whole form, a paragraph) mentions many things; it counts less.
            weight *= min(1.0, 3.0 / len(found)) ** 0.5
        best = max(best, weight * max(word_match(word, other) for other in found))
    return best


def _similarity(element: Element, failed: tuple[str, str] | None) -> float:
    if failed is None:
        return 0.0
    attribute, value = failed
    if attribute == "class":
        current = " ".join(element.classes)
    elif attribute == "text":
        current = element.text() if len(element.text()) <= 60 else ""
    else:
        current = element.attrs.get(attribute, "")
    if not current:
        return 0.0
    ratio = difflib.SequenceMatcher(None, value.lower(), current.lower()).ratio()
    return ratio if ratio >= 0.5 else 0.0


def target_from(element_name: str, failed_selector: str, action: str) -> Target:
    return Target(
        name_words=_unique(words(element_name)),
        selector_words=_unique(w for value in _selector_values(failed_selector) for w in words(value)),
        action=action_kind(action),
        hints=kind_hints(element_name),
        failed_value=_failed_value(failed_selector),
    )


def action_kind(action: str) -> str | None:
    lowered = action.lower()
    if "click" in lowered or "clic" in lowered or "pulsar" in lowered:
        return "click"
    if "escribir" in lowered or "fill" in lowered or "rellenar" in lowered or "type" in lowered:
        return "fill"
    if "seleccionar" in lowered or "select" in lowered:
        return "select"
    return None


_VALUE_PATTERNS = [
    ("id", re.compile(r"#([\w-]+)")),
    ("id", re.compile(r"@id\s*=\s*[\"']([^\"']*)[\"']")),
    ("data-testid", re.compile(r"data-testid\s*=\s*[\"']([^\"']*)[\"']")),
    ("name", re.compile(r"\bname\s*=\s*[\"']([^\"']*)[\"']")),
    ("aria-label", re.compile(r"aria-label\s*=\s*[\"']([^\"']*)[\"']")),
    ("placeholder", re.compile(r"placeholder\s*=\s*[\"']([^\"']*)[\"']")),
    ("class", re.compile(r"\.([A-Za-z_][\w-]*)")),
    ("text", re.compile(r"(?:has-text\(|text\(\)\s*=\s*|text=)[\"']?([^\"')]+)")),
]


def _failed_value(selector: str) -> tuple[str, str] | None:
    for attribute, pattern in _VALUE_PATTERNS:
        match = pattern.search(selector)
        if match:
            return attribute, match.group(1)
    return None


def _selector_values(selector: str) -> list[str]:
    values = [match.group(1) for _, pattern in _VALUE_PATTERNS for match in pattern.finditer(selector)]
    values += re.findall(r"[\"']([^\"']+)[\"']", selector)
    return values


def _unique(items) -> list[str]:
    return list(dict.fromkeys(items))
