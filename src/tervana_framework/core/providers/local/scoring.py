"""Scores how well each element of the page fits the element a failed selector meant.

The words of the page-object name set the wanted element apart (`delete_account` is not
`delete_address`, `street2` is not `street`): every one of them must be found on a candidate,
in its own attributes, label or text, or in the row, card or group it sits in. Candidates
without them are out, however similar they look otherwise. Among the rest the score adds how
strongly each word was found, the failed selector's words, how close the element's id, name or
test id is to the failed value, and whether the element's kind suits the action.
"""

import difflib
import re
from dataclasses import dataclass, field

from .html_tree import Element, descendants
from ...shared.test_ids import TEST_ID_ATTRIBUTES
from ...shared.vocabulary import SOFT_WORDS, fold, kind_hints, quoted_texts, word_match, words

# How telling a word is, by where it is found on the element.
_FIELD_WEIGHTS = {
    "id": 3.0, **{attribute: 3.0 for attribute in TEST_ID_ATTRIBUTES},
    "name": 3.0, "aria-label": 2.5, "placeholder": 2.5, "label": 2.5, "value": 2.5,
    "text": 2.5, "title": 2.0, "alt": 2.0, "type": 2.0, "class": 1.5, "href": 1.0,
}
_LONG_FIELDS = {"text", "aria-label", "title", "label"}
_CONTEXT_WEIGHT = 1.5  # a word found only in the element's row, card or group
_QUOTED_OWN = 1.5      # the step quotes the element's own text or label
_QUOTED_ITEM = 1.0     # the step quotes a text of the element's row or card
_OWN_EVIDENCE = 2.0    # at least one word must be found this strongly on the element itself
_SELECTOR_SHARE = 0.5  # words only in the failed selector count half: they may be outdated
_EXTRA_WORD_COST = 0.3  # each word of a short text or label that the target does not have
_CLICK_TYPES = {"submit", "button", "reset", "image", "checkbox", "radio"}
_CLICK_ROLES = {"button", "link", "tab", "menuitem", "checkbox", "radio", "switch", "option",
                "menuitemcheckbox", "menuitemradio", "treeitem"}
_NOT_FILLABLE = _CLICK_TYPES | {"hidden", "file", "range", "color"}
# Elements that group a repeated item: their text tells one row or card from the next.
_ITEM_TAGS = {"tr", "li", "article", "fieldset", "dd", "figure"}
_ITEM_ROLES = {"row", "listitem", "group", "radiogroup", "article", "gridcell"}
_ITEM_CLASS = re.compile(r"(^|[-_])(card|item|row|tile|entry|product|record)($|[-_])")
_MAX_CONTEXT_WORDS = 40
_SHOWN_FIELDS = ("label", "aria-label", "placeholder", "title")
_MAX_ITEM_CONTROLS = 4  # more controls than this and it is a form or a list, not one item
# Layout elements: never the answer, whatever their text says.
_LAYOUT_TAGS = {"html", "body", "main", "header", "footer", "nav", "aside", "form", "table",
                "thead", "tbody", "tfoot", "tr", "ul", "ol", "dl", "fieldset", "menu"}
# Words that place an element in the site's sidebar or menu; without one of them in the name,
# selector or step, an element there is not the page's own (the sidebar's search is not the
# search form a page lost).
SIDEBAR_WORDS = {"sidebar", "side", "aside", "nav", "navigation", "navbar", "menu", "toc", "contents",
                 "sidenav", "navegacion", "menu", "lateral", "indice"}
_SIDEBAR_CLASS = re.compile(r"(^|[_-])(sidebar|side|sidenav)($|[_-])")
# Ids that a framework generated: they say nothing about which element it is.
GENERATED_ID = re.compile(r"^(:r[0-9a-z]+:|ember\d+|mat-[a-z-]+-\d+|input-\d+|[a-z]+-\d{3,}|.*\d{4,}.*|"
                          r"[a-z]{1,3}\d+|.*[0-9a-f]{8,}.*)$", re.IGNORECASE)


@dataclass
class Target:
    required: list[str]         # words a candidate must have
    extra_words: list[str]      # further words of the failed selector and the name
    action: str | None          # "click", "fill", "select" or None
    hints: set[str]             # kinds named by the element name
    failed_value: tuple[str, str] | None  # (attribute, value) the failed selector relied on
    quoted: list[list[str]] = field(default_factory=list)  # words of each text the step quotes
    in_sidebar: bool = False    # the name, selector or step places the element in a sidebar or menu


def element_kind(element: Element) -> set[str]:
    tag, attrs = element.tag, element.attrs
    kind_type = attrs.get("type", "text").lower()
    role = attrs.get("role", "").lower()
    kinds = set()
    if tag in ("button", "summary") or (tag == "input" and kind_type in _CLICK_TYPES) \
            or role in _CLICK_ROLES or "onclick" in attrs or "ng-click" in attrs \
            or _labelled_component(element):
        kinds.add("click")
    if tag == "a" and "href" in attrs or role == "link":
        kinds |= {"click", "link"}
    if (tag == "input" and kind_type not in _NOT_FILLABLE) or tag == "textarea" \
            or attrs.get("contenteditable") in ("", "true") or role in ("textbox", "searchbox"):
        kinds.add("fill")
    if tag == "select" or role in ("listbox", "combobox"):
        kinds.add("select")
    if tag == "input" and kind_type in ("checkbox", "radio"):
        kinds.add("check")
    return kinds


def _labelled_component(element: Element) -> bool:
    """A web component (<jp-button aria-label="Upload">) that names itself to assistive
    technology is a control, whatever its tag; one with a role of a field is left to that role."""
    attrs = element.attrs
    return "-" in element.tag and bool(attrs.get("aria-label") or attrs.get("role")) \
        and attrs.get("role", "").lower() not in ("textbox", "searchbox", "listbox", "combobox")


def is_interactive(element: Element) -> bool:
    return bool(element_kind(element)) or element.tag in ("input", "select", "textarea")


def score(element: Element, target: Target, label: str) -> float | None:
    """A score, or None when the element is out of the question."""
    kinds = element_kind(element)
    if target.action in ("fill", "select", "click") and target.action not in kinds:
        return None
    if not kinds and (element.tag in _LAYOUT_TAGS or _controls_within(element)):
        return None  # a container of the target is never the target
    if not target.in_sidebar and in_sidebar(element):
        return None
    fields = _fields(element, label)
    if _numbers_differ(fields, target):
        return None
    context = item_context(element)
    total = 0.0
    own_best = 0.0
    for word in target.required:
        own = best_found(word, fields)
        # Around the element only the word itself counts: the row's "Editor" is not "edit".
        found = max(own, _CONTEXT_WEIGHT * (word in context))
        if found == 0.0:
            return None
        own_best = max(own_best, own)
        total += found
    if own_best < _OWN_EVIDENCE:
        return None
    total += _SELECTOR_SHARE * sum(best_found(word, fields) for word in target.extra_words)
    total += 2.0 * _similarity(element, target.failed_value)
    total -= _extra_word_cost(fields, target)
    return total + _kind_bonus(kinds, target) + _quoted_fit(fields, context, target)


def in_sidebar(element: Element) -> bool:
    """Inside the site's sidebar: an aside, a complementary region, or a block named so."""
    return any(node.tag == "aside" or node.attrs.get("role", "").lower() == "complementary"
               or any(_SIDEBAR_CLASS.search(name.lower()) for name in [*node.classes, node.id])
               for node in element.ancestors())


def _quoted_fit(fields: dict[str, list[str]], context: list[str], target: Target) -> float:
    """What the step quotes picks the element among look-alikes: its own text, else its row's."""
    own = {word for name in ("text", "label", "aria-label", "value", "title") for word in fields.get(name, ())}
    if any(quoted and set(quoted) <= own for quoted in target.quoted):
        return _QUOTED_OWN
    around = own | set(context)
    if any(quoted and set(quoted) <= around for quoted in target.quoted):
        return _QUOTED_ITEM
    return 0.0


def _numbers_differ(fields: dict[str, list[str]], target: Target) -> bool:
    """Line 2 is not the line the target names (street): a number in the element's label that
    the target does not have rules it out; 1 is what an unnumbered name means. Numbers in ids
    and names are left alone: builds and redesigns append them freely."""
    wanted = {word for word in target.required + target.extra_words if word.isdigit()} | {"1"}
    shown = {word for name in _SHOWN_FIELDS for word in fields.get(name, ()) if word.isdigit()}
    return bool(shown - wanted)


def _extra_word_cost(fields: dict[str, list[str]], target: Target) -> float:
    wanted = set(target.required) | set(target.extra_words)
    shown = fields.get("label") or fields.get("aria-label") or fields.get("text") or []
    if len(shown) > 6:
        return 0.0
    extra = [word for word in shown if not any(word_match(word, other) for other in wanted)]
    return min(1.0, _EXTRA_WORD_COST * len(extra))


def _kind_bonus(kinds: set[str], target: Target) -> float:
    if target.action:
        return 1.0
    if target.hints:
        return 1.0 if target.hints & kinds else -1.0
    return 0.0


def _controls_within(element: Element) -> int:
    return sum(1 for node in descendants(element) if is_interactive(node))


def item_context(element: Element) -> list[str]:
    """Words of the row, card or group that holds the element (with a table's column headings)."""
    for ancestor in element.ancestors():
        if _is_item(ancestor):
            if _controls_within(ancestor) > _MAX_ITEM_CONTROLS:
                return []
            texts = [_text_outside_controls(ancestor), ancestor.id]
            texts += [value for name, value in ancestor.attrs.items() if name.startswith("data-")]
            if ancestor.tag == "tr":
                texts += _table_headings(ancestor)
            found = words(" ".join(texts))
            return found if len(found) <= _MAX_CONTEXT_WORDS else []
    return []


def _text_outside_controls(element: Element) -> str:
    """The item's own text: what its other buttons and links say describes them, not the item
    (the row's Edit button does not make its Disable button an edit button)."""
    parts = list(element.own_text)
    for child in element.children:
        if not is_interactive(child):
            parts.append(_text_outside_controls(child))
    return " ".join(parts)


def _is_item(element: Element) -> bool:
    return element.tag in _ITEM_TAGS or element.attrs.get("role", "").lower() in _ITEM_ROLES \
        or any(_ITEM_CLASS.search(name.lower()) for name in element.classes)


def _table_headings(row: Element) -> list[str]:
    table = next((node for node in row.ancestors() if node.tag == "table"), None)
    if table is None:
        return []
    return [child.text() for child in table.children if child.tag in ("thead", "caption")]


def _fields(element: Element, label: str) -> dict[str, list[str]]:
    attrs = element.attrs
    fields = {name: words(attrs[name]) for name in _FIELD_WEIGHTS if name in attrs}
    if "id" in fields and GENERATED_ID.match(attrs["id"]):
        del fields["id"]
    fields["class"] = words(" ".join(element.classes))
    fields["text"] = words(element.text())
    fields["label"] = words(label)
    if element.tag != "input" or attrs.get("type", "").lower() not in _CLICK_TYPES:
        fields.pop("value", None)  # a typed value says nothing about which field it is
    return fields


def best_found(word: str, fields: dict[str, list[str]]) -> float:
    """How strongly a word is found in an element's fields (named as in _FIELD_WEIGHTS)."""
    best = 0.0
    for field, found in fields.items():
        if not found:
            continue
        weight = _FIELD_WEIGHTS[field]
        if field in _LONG_FIELDS:
            # A long text or label (a whole form, "Add a child page to 'Author talk: local
            # history'") mentions many things; it counts less.
            weight *= min(1.0, 3.0 / len(found)) ** 0.5
        best = max(best, weight * match_any(word, found))
    return best


def match_any(word: str, found: list[str]) -> float:
    return max((word_match(word, other) for other in found), default=0.0)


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
    return closeness(value, current)


def closeness(failed: str, current: str) -> float:
    """How close a value is to the one the failed selector relied on, 0.5..1, or 0 when unlike."""
    if not current:
        return 0.0
    ratio = difflib.SequenceMatcher(None, failed.lower(), current.lower()).ratio()
    return ratio if ratio >= 0.5 else 0.0


def target_from(element_name: str, failed_selector: str, action: str, step_text: str = "") -> Target:
    name_words = _unique(words(element_name))
    selector_words = _unique(w for value in selector_values(failed_selector)
                             if not GENERATED_ID.match(value) for w in words(value))
    required = [word for word in name_words if word not in SOFT_WORDS]
    if not required:  # a name that says nothing (btn1): the failed selector must say it
        required = [word for word in selector_words if word not in SOFT_WORDS and not word.isdigit()]
    if not required:  # a name of soft words alone (message_input): they are all it says
        required = [word for word in name_words if not word.isdigit()]
    extra = [word for word in _unique(name_words + selector_words) if word not in required]
    return Target(
        required=required,
        extra_words=extra,
        action=action_kind(action),
        hints=kind_hints(element_name),
        failed_value=failed_value(failed_selector),
        quoted=[words(text) for text in quoted_texts(step_text)],
        in_sidebar=bool(SIDEBAR_WORDS & set(re.findall(r"[a-z]+", fold(f"{element_name} {failed_selector} {step_text}")))),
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


# A quoted value, whose quotes may hold the other kind ("More options for 'Library hours'").
_QUOTED_GROUP = r"[\"']((?<=\")[^\"]*|(?<=')[^']*)[\"']"
_VALUE_PATTERNS = [
    ("id", re.compile(r"#([\w-]+)")),
    ("id", re.compile(r"@id\s*=\s*" + _QUOTED_GROUP)),
    ("id", re.compile(r"\[id\s*=\s*" + _QUOTED_GROUP)),
    ("data-testid", re.compile(r"data-testid\s*=\s*" + _QUOTED_GROUP)),
    ("name", re.compile(r"\bname\s*=\s*" + _QUOTED_GROUP)),
    ("aria-label", re.compile(r"aria-label\s*=\s*" + _QUOTED_GROUP)),
    ("placeholder", re.compile(r"placeholder\s*=\s*" + _QUOTED_GROUP)),
    ("class", re.compile(r"\.([A-Za-z_][\w-]*)")),
    # A quoted text is read to its closing quote ("Duration (ms)"), an unquoted one to the test's end.
    ("text", re.compile(r"(?:has-text\(|text\(\)\s*=\s*|normalize-space\(\)\s*=\s*|text=)[\"']?"
                        r"((?<=\")[^\"]+|(?<=')[^']+|(?<![\"'])[^\"')\]]+)")),
]


_QUOTED_VALUE = re.compile(r"\"[^\"]*\"|'[^']*'")
# Every [attr='value'] (CSS) or @attr='value' (XPath) the selector tests, whatever the attribute.
_ATTRIBUTE_TEST = re.compile(r"(?:\[\s*|@)([\w-]+)\s*[~|^$*]?=\s*(?:\"([^\"]*)\"|'([^']*)')")


# What a selector rules out (:not(.button), not(@disabled)) is no value the element had.
_NEGATION = re.compile(r":not\((?:[^()]|\([^()]*\))*\)|\bnot\((?:[^()]|\([^()]*\))*\)")


def last_step(selector: str) -> str:
    """The failed selector's last step, which named the element itself: in `#content > div[title]`
    the id is its ancestor's."""
    depth, quote, start = 0, "", 0
    for at, char in enumerate(selector):
        if quote:
            quote = "" if char == quote else quote
        elif char in "\"'":
            quote = char
        elif char in "[(":
            depth += 1
        elif char in "])":
            depth -= 1
        elif depth == 0 and char in " >+~/":
            start = at + 1
    return selector[start:]


def failed_value(selector: str) -> tuple[str, str] | None:
    """The one attribute and value the failed selector relied on most: id, test id, name ..."""
    selector = _NEGATION.sub("", selector)
    # "#id" and ".class" are read outside quotes only: the "#" of href='#overdue' is no id.
    unquoted = _QUOTED_VALUE.sub("''", selector)
    for attribute, pattern in _VALUE_PATTERNS:
        match = pattern.search(unquoted if pattern.pattern.startswith(("#", r"\.")) else selector)
        if match:
            return attribute, match.group(1)
    return None


def failed_attributes(selector: str) -> list[tuple[str, str]]:
    """Every attribute and value the failed selector tests, each attribute once: a permalink's
    title and href both tell it from a table of contents link to the same place."""
    selector = _NEGATION.sub("", selector)
    found = dict(failed_attribute for failed_attribute in [failed_value(selector)] if failed_attribute)
    for match in _ATTRIBUTE_TEST.finditer(selector):
        attribute = match.group(1).lower()
        if attribute not in ("style", "type") and attribute not in found:
            found[attribute] = match.group(2) if match.group(2) is not None else match.group(3)
    return list(found.items())


def selector_values(selector: str) -> list[str]:
    selector = _NEGATION.sub("", selector)
    values = [match.group(1) for _, pattern in _VALUE_PATTERNS for match in pattern.finditer(selector)]
    values += re.findall(r"[\"']([^\"']+)[\"']", selector)
    return values


def _unique(items) -> list[str]:
    return list(dict.fromkeys(items))
