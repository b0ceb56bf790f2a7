"""The selectors the local provider may answer, each with a matcher over the parsed tree.

Only a few forms are ever emitted, so instead of a general CSS engine every emitted text comes
with the predicate that says which elements it matches; uniqueness is counted with it.
"""

import re
from dataclasses import dataclass
from typing import Callable, Iterator

from .html_tree import Element, xpath_of
from ...shared.test_ids import TEST_ID_ATTRIBUTES

# The healing manager rejects answers that fail this form test; it is applied to every text
# before it is offered.
_FORBIDDEN_WORDS = ("http", "www.", "no se encontr", "no_match", "no match", "error", "sorry")
_SELECTOR_PATTERN = re.compile(r"^[a-zA-Z#.\[\]@\-_:=\"\'\s\w\(\)>~\+\*\^$|,]+$")
_CSS_IDENT = re.compile(r"^-?[A-Za-z_][A-Za-z0-9_-]*$")
_PLAIN_ATTRIBUTES = ("name", "aria-label")
_TAGGED_ATTRIBUTES = ("name", "aria-label", "placeholder", "aria-labelledby", "title", "value", "alt",
                      "type")
_MAX_TEXT = 40


@dataclass(frozen=True)
class Selector:
    css: str
    matches: Callable[[Element], bool]


def passes_form_test(text: str) -> bool:
    if len(text) < 2:
        return False
    if text.startswith("/"):
        return True
    lowered = text.lower()
    if any(word in lowered for word in _FORBIDDEN_WORDS):
        return False
    return _SELECTOR_PATTERN.match(text) is not None


def selectors_for(element: Element, generated_id=None) -> Iterator[Selector]:
    """Every form that could name the element, most robust first; not yet checked for uniqueness.
    An id that `generated_id` matches changes with every build, so it comes last but one."""
    stable_id = _CSS_IDENT.match(element.id) and not (generated_id and generated_id.match(element.id))
    if stable_id:
        yield _by_id(element.id)
    for name in TEST_ID_ATTRIBUTES:
        yield from _attribute(element, name, tagged=False)
    for name in _PLAIN_ATTRIBUTES:
        yield from _attribute(element, name, tagged=False)
    for name in _TAGGED_ATTRIBUTES:
        yield from _attribute(element, name, tagged=True)
    yield from _by_classes(element)
    yield from _by_text(element)
    yield from _within_label(element)
    for ancestor in element.ancestors():
        if _CSS_IDENT.match(ancestor.id) and not (generated_id and generated_id.match(ancestor.id)):
            yield from _within(f"#{ancestor.id}", lambda e, value=ancestor.id: e.id == value, element)
            break
    for ancestor in element.ancestors():
        yield from _within_marked(ancestor, element)
    if element.id and not stable_id:
        yield _by_id(element.id) if _CSS_IDENT.match(element.id) else _by_attribute_id(element.id)
    path = xpath_of(element)
    yield Selector(path, lambda e, target=element: e is target)


def count_matches(selector: Selector, elements: list[Element]) -> int:
    return sum(1 for element in elements if selector.matches(element))


def _by_id(value: str) -> Selector:
    return Selector(f"#{value}", lambda e: e.id == value)


def _attribute(element: Element, name: str, tagged: bool) -> Iterator[Selector]:
    value = element.attrs.get(name)
    quoted = _quote(value)
    if not value or quoted is None:
        return
    tag = element.tag
    if tagged:
        yield Selector(f"{tag}[{name}={quoted}]",
                       lambda e: e.tag == tag and e.attrs.get(name) == value)
    else:
        yield Selector(f"[{name}={quoted}]", lambda e: e.attrs.get(name) == value)


def _by_classes(element: Element) -> Iterator[Selector]:
    classes = [name for name in element.classes if _CSS_IDENT.match(name)]
    tag = element.tag
    for size in (1, 2):
        for start in range(len(classes) - size + 1):
            chosen = classes[start:start + size]
            yield Selector(f"{tag}." + ".".join(chosen),
                           lambda e, chosen=chosen: e.tag == tag and set(chosen) <= set(e.classes))


def _by_text(element: Element) -> Iterator[Selector]:
    text = element.text()
    quoted = _quote(text)
    if not text or len(text) > _MAX_TEXT or quoted is None:
        return
    tag, wanted = element.tag, text.lower()
    # Playwright's :has-text matches case-insensitively any element whose text contains it.
    yield Selector(f"{tag}:has-text({quoted})", lambda e: e.tag == tag and wanted in e.text().lower())


def _within(outer: str, holds, element: Element) -> Iterator[Selector]:
    for inner in (*_by_classes(element), *_by_text(element), _by_tag(element.tag)):
        yield Selector(f"{outer} {inner.css}",
                       lambda e, inner=inner: inner.matches(e) and any(holds(node) for node in e.ancestors()))


def _within_label(element: Element) -> Iterator[Selector]:
    """A field inside its <label>: label:has-text("Email") input."""
    label = next((node for node in element.ancestors() if node.tag == "label"), None)
    text = label.text() if label is not None else ""
    quoted = _quote(text)
    if not text or len(text) > _MAX_TEXT or quoted is None:
        return
    wanted = text.lower()
    yield Selector(f"label:has-text({quoted}) {element.tag}",
                   lambda e, tag=element.tag: e.tag == tag and any(
                       node.tag == "label" and wanted in node.text().lower() for node in e.ancestors()))


def _within_marked(ancestor: Element, element: Element) -> Iterator[Selector]:
    """Inside a row or card that a data attribute names: [data-row="1042"] button."""
    for name, value in ancestor.attrs.items():
        quoted = _quote(value)
        if not name.startswith("data-") or not value or quoted is None or not _CSS_IDENT.match(name):
            continue
        yield from _within(f"[{name}={quoted}]", lambda e, name=name, value=value: e.attrs.get(name) == value,
                           element)


def _by_attribute_id(value: str) -> Selector:
    quoted = _quote(value) or '""'
    return Selector(f"[id={quoted}]", lambda e: e.id == value)


def _by_tag(tag: str) -> Selector:
    return Selector(tag, lambda e: e.tag == tag)


def _quote(value: str | None) -> str | None:
    if value is None or "\n" in value or "\\" in value:
        return None
    if '"' not in value:
        return f'"{value}"'
    if "'" not in value:
        return f"'{value}'"
    return None
