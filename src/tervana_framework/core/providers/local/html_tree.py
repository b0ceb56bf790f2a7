"""A small element tree built with the standard library's HTML parser.

Enough structure for scoring and for counting selector matches: tag, attributes, parent,
children and text. Lenient like a browser where it matters: void elements never open,
an unmatched end tag is ignored and a repeated list item or option closes the previous one.
"""

import re
from html.parser import HTMLParser

_VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
         "source", "track", "wbr"}
_SELF_CLOSING_SIBLINGS = {"li", "option", "p", "tr", "td", "th", "dt", "dd"}
_HIDDEN_STYLE = re.compile(r"display\s*:\s*none|visibility\s*:\s*hidden|opacity\s*:\s*0(?![.\d])")
# Class names that hide an element by the conventions of the common CSS toolkits; the page's own
# style sheets are not in the captured HTML, so the names are all there is to go on.
_HIDING_CLASSES = {"hidden", "d-none", "is-hidden", "hide", "invisible", "sr-only", "visually-hidden",
                   "visuallyhidden", "screen-reader-text", "screenreader", "u-hidden", "is-invisible",
                   "slds-hide", "slds-assistive-text", "cdk-visually-hidden", "a11y-hidden", "offscreen"}


class Element:
    def __init__(self, tag: str, attrs: dict[str, str], parent: "Element | None", index: int):
        self.tag = tag
        self.attrs = attrs
        self.parent = parent
        self.index = index
        self.children: list[Element] = []
        self.position = 1  # 1-based among the parent's children of the same tag, as XPath counts
        self.own_text: list[str] = []
        self._text: str | None = None

    @property
    def id(self) -> str:
        return self.attrs.get("id", "")

    @property
    def classes(self) -> list[str]:
        return self.attrs.get("class", "").split()

    def text(self) -> str:
        """Visible-ish text of the element and its descendants, white space collapsed."""
        if self._text is None:
            parts = self.own_text + [child.text() for child in self.children]
            self._text = " ".join(" ".join(parts).split())
        return self._text

    def ancestors(self):
        node = self.parent
        while node is not None:
            yield node
            node = node.parent

    def is_hidden(self) -> bool:
        return any(_hides(node) for node in (self, *self.ancestors()))


def _hides(element: Element) -> bool:
    attrs = element.attrs
    if "hidden" in attrs or attrs.get("aria-hidden") == "true":
        return True
    if element.tag == "input" and attrs.get("type", "").lower() == "hidden":
        return True
    if element.tag == "template" or (element.tag == "dialog" and "open" not in attrs):
        return True
    if _HIDING_CLASSES.intersection(name.lower() for name in element.classes):
        return True
    return bool(_HIDDEN_STYLE.search(attrs.get("style", "").lower()))


class _TreeBuilder(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements: list[Element] = []
        self.stack: list[Element] = []
        self.roots: list[Element] = []  # the body's own children

    def handle_starttag(self, tag, attrs):
        if tag in _SELF_CLOSING_SIBLINGS and self.stack and self.stack[-1].tag == tag:
            self.stack.pop()
        element = self._add(tag, attrs)
        if tag not in _VOID:
            self.stack.append(element)

    def handle_startendtag(self, tag, attrs):
        self._add(tag, attrs)

    def handle_endtag(self, tag):
        open_tags = [element.tag for element in self.stack]
        if tag in open_tags:
            del self.stack[len(open_tags) - 1 - open_tags[::-1].index(tag):]

    def handle_data(self, data):
        if self.stack and data.strip():
            self.stack[-1].own_text.append(data)

    def _add(self, tag, attrs) -> Element:
        values: dict[str, str] = {}
        for name, value in attrs:
            values.setdefault(name.lower(), value if value is not None else "")
        parent = self.stack[-1] if self.stack else None
        element = Element(tag.lower(), values, parent, len(self.elements))
        siblings = parent.children if parent is not None else self.roots
        element.position = 1 + sum(1 for sibling in siblings if sibling.tag == element.tag)
        siblings.append(element)
        self.elements.append(element)
        return element


def parse_html(html: str) -> list[Element]:
    """All elements of the fragment in document order."""
    builder = _TreeBuilder()
    builder.feed(html)
    builder.close()
    return builder.elements


def label_texts(elements: list[Element]) -> dict[int, str]:
    """Text of the labels tied to each labelled element, by element index: a <label> naming it
    with for= or holding it, and the elements its aria-labelledby names."""
    by_id = {element.id: element for element in elements if element.id}
    labels: dict[int, list[str]] = {}
    for label in (element for element in elements if element.tag == "label"):
        target = by_id.get(label.attrs.get("for", ""))
        if target is None:
            target = next((node for node in descendants(label) if node.tag in
                           ("input", "select", "textarea", "button")), None)
        if target is not None:
            labels.setdefault(target.index, []).append(label.text())
    for element in elements:
        for name in element.attrs.get("aria-labelledby", "").split():
            if name in by_id:
                labels.setdefault(element.index, []).append(by_id[name].text())
    return {index: " ".join(texts) for index, texts in labels.items()}


def xpath_of(element: Element) -> str:
    """An absolute XPath from the document, counting same-tag siblings; the captured HTML is the
    body's content, so the path starts at the body."""
    steps = []
    node = element
    while node is not None:
        steps.append(f"{node.tag}[{node.position}]")
        node = node.parent
    return "//html/body/" + "/".join(reversed(steps))  # Playwright takes "//" for XPath


def descendants(element: Element):
    for child in element.children:
        yield child
        yield from descendants(child)
