"""The selectors the local provider may answer, each with a matcher over the parsed tree.

Only a few forms are ever emitted, so instead of a general CSS engine every emitted text comes
with the predicate that says which elements it matches; uniqueness is counted with it.
"""

import re
from dataclasses import dataclass
from typing import Callable, Iterator

from .html_tree import Element

# The healing manager rejects answers that fail this form test; it is applied to every text
# before it is offered.
_FORBIDDEN_WORDS = ("http", "www.", "no se encontr", "no_match", "no match", "error", "sorry")
_SELECTOR_PATTERN = re.compile(r"^[a-zA-Z#.\[\]@\-_:=\"\'\s\w\(\)>~\+\*\^$|,]+$")
_CSS_IDENT = re.compile(r"^-?[A-Za-z_][A-Za-z0-9_-]*$")
_TEST_ATTRIBUTES = ("data-testid", "data-test", "data-qa", "data-cy")
_PLAIN_ATTRIBUTES = ("name", "aria-label")
_TAGGED_ATTRIBUTES = ("name", "aria-label", "placeholder", "title", "value", "alt", "type")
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


def selectors_for(element: Element) -> Iterator[Selector]:
    """Every form that could name the element, most robust first; not yet checked for uniqueness."""
    if _CSS_IDENT.match(element.id):
        yield _by_id(element.id)
    for name in _TEST_ATTRIBUTES:
        yield from _attribute(element, name, tagged=False)
    for name in _PLAIN_ATTRIBUTES:
        yield from _attribute(element, name, tagged=False)
    for name in _TAGGED_ATTRIBUTES:
        yield from _attribute(element, name, tagged=True)
    yield from _by_classes(element)
    yield from _by_text(element)
    for ancestor in element.ancestors():
        if _CSS_IDENT.match(ancestor.id):
            yield from _within(ancestor.id, element)
            break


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


def _within(ancestor_id: str, element: Element) -> Iterator[Selector]:
    for inner in (*_by_classes(element), *_by_text(element), _by_tag(element.tag)):
        yield Selector(f"#{ancestor_id} {inner.css}",
                       lambda e, inner=inner: inner.matches(e)
                       and any(node.id == ancestor_id for node in e.ancestors()))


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
