"""The last check before the locator acts on a healed element, whatever found it.

A healed selector may point at the wrong element: a neighbour that looks alike (delete address
for delete account), the opposite control (submit order for cancel order), a sibling field
(street for street2) or the container that holds the target. `refusal` looks at the live
element and says why it must not be used, or returns None:

- the action can be taken on it: a fill needs an enabled, editable field; a select a
  <select>, listbox or combobox; a click must not land on a container of interactive elements;
- when the element's fingerprint is remembered, the candidate resembles it above a floor, unless
  the healed selector names it alone by the remembered element's own id or test id;
- the words that set the wanted element apart (from its page-object name and the selector that
  failed) are not contradicted by the candidate's own names and texts, unless the step quotes
  the candidate's own text word for word or the candidate has the id the failed selector
  named it by.
"""

import re
from urllib.parse import urlsplit

from rapidfuzz import fuzz

from ..element_memory.fingerprint import Fingerprint
from ..element_memory.similarity import similarity
from ..providers.local.scoring import GENERATED_ID, failed_attributes, last_step
from ..shared.vocabulary import (CANONICAL, NEUTRAL_WORDS, NUMBER_WORDS, PART_WORDS, POSITION_WORDS, ROW_WORDS,
                                 SELECTOR_NOISE, SOFT_WORDS, SYNONYMS, fold, quoted_texts)

RESEMBLANCE_FLOOR = 0.5  # similarity (0..1) a healed element must keep to its remembered fingerprint
# The same, for the live page's clear winner (page_first), which the name, the step and the failed
# selector already vouch for. On the real-release corpus's development half the winners judged
# against a remembered element resembled it 0.37-0.88 when right and 0.26 when wrong.
PAGE_FLOOR = 0.4

_CONTAINER_TAGS = {"body", "html", "form", "table", "tbody", "thead", "tfoot", "tr", "header", "footer",
                   "nav", "main", "section", "article", "aside", "fieldset", "ul", "ol", "dl"}
_CONTAINER_ROLES = {"toolbar", "menubar", "tablist", "navigation", "form", "grid", "table", "group",
                    "region", "list", "listbox", "banner", "dialog"}
_SELECT_ROLES = {"listbox", "combobox"}

_QUOTED_VALUE = re.compile(r"(\"|')(.*?)\1")
_SELECTOR_SYNTAX = re.compile(r"\[\s*@?[\w-]+\s*[~|^$*]?=|@[\w-]+\s*=|:[\w-]+|>>\s*nth=\d+")
_TRAILING_NUMBER = re.compile(r"([a-z]{3,})[_-]?(\d{1,2})(?![a-z0-9])")
_SEPARATED_NUMBER = re.compile(r"([a-z]{2,})([_-]?)(\d{1,2})(?![a-z0-9])")
# Class names in a selector (.row2, [class*="col-3"]): zebra stripes and grid columns, no ordinals.
_SELECTOR_CLASSES = re.compile(r"\.-?[A-Za-z_][\w-]*|@?class\s*[~|^$*]?=\s*(\"[^\"]*\"|'[^']*')")
# `#id` or `[data-testid="..."]` alone: a selector that names one element by what the page calls it.
_NAMING_SELECTOR = re.compile(r"#([A-Za-z][\w-]*)|\[\s*([\w-]+)\s*=\s*(\"|')([^\"']+)\3\s*\]")
_LEADING_NUMBER = re.compile(r"^\s*#?(\d{1,2})(?!\w)")  # a row's own number, first in it
_FIELD_KIND_WORDS = {"editor"}  # words that name a field's kind for a fill, as "field" does
_CARRYING_ANCESTORS = 2  # the parent and grandparent: a cell and its row, a field's wrapper
_GENERATED_PREFIXES = {"ember", "ext", "gen", "react", "mat", "yui", "uid", "auto", "comp", "item"}


def refusal(action: str, element_name: str, failed_selector: str, live: Fingerprint,
            remembered: Fingerprint | None = None, floor: float = RESEMBLANCE_FLOOR,
            step_text: str = "", page_name: str = "", healed_selector: str = "") -> str | None:
    """Why the live element must not be used for the action, or None when it may. An element
    whose own text the step quotes word for word is the one the tester named: its words do not
    contradict the page-object name's. Words the page object's own name gives (UsersPage's
    "users" in search_users_box) are the page's subject: the element need not show them. A
    `healed_selector` that names the element alone by the remembered element's own id or test
    id finds the remembered element, however much the page around it was redrawn."""
    quoted = _quoted_by(step_text, live)
    wanted = wanted_words(element_name, failed_selector, page_name)
    if action == "fill":  # sql_editor: the editor is the field itself, a word of its kind, not of which one
        wanted.names = [w for w in wanted.names if w not in _FIELD_KIND_WORDS] or wanted.names
    # The step naming it word for word also outweighs a resemblance lost to a reworded text and
    # new classes, while it keeps its tag: "Welcome to the Library" that became "Library".
    named_by_step = quoted and remembered is not None and remembered.tag == live.tag
    # The remembered element keeping its own id is itself, reworded: ids tell siblings apart (a
    # generated id does not: another render may give it to another element).
    itself = remembered is not None and _same_own_id(remembered, live) and _stable_id(live)
    return (_unfit(action, live)
            or (None if quoted or itself or _keeps_named_id(failed_selector, live)
                else _contradiction(wanted, live, remembered, step_text))
            or (None if named_by_step or _named_as_remembered(healed_selector, remembered, live)
                else _unlike(remembered, live, floor)))


def _quoted_by(step_text: str, live: Fingerprint) -> bool:
    def written(text: str) -> list[str]:  # numbers included: "Address line 1" is not "Address line 2"
        return re.findall(r"[a-z]+|\d+", fold(text))
    shown = [written(text) for text in (live.text, live.label, live.aria_label, live.value) if text]
    return any(words and words in shown for words in (written(text) for text in quoted_texts(step_text)))


def _unfit(action: str, live: Fingerprint) -> str | None:
    if action == "fill":
        if not live.editable:
            return f"a fill needs an editable field, and this is {_describe(live)}"
        if live.disabled or live.readonly:
            return f"the field {_describe(live)} is {'disabled' if live.disabled else 'read-only'}"
    elif action == "select":
        if live.tag != "select" and live.role not in _SELECT_ROLES:
            return f"a select needs a <select>, listbox or combobox, and this is {_describe(live)}"
    elif action == "click":
        container = live.tag in _CONTAINER_TAGS or live.role in _CONTAINER_ROLES
        if live.interactive_inside >= 2 or (container and live.interactive_inside):
            return (f"a click would land on {_describe(live)}, a container of "
                    f"{live.interactive_inside} interactive element(s)")
    return None


def _unlike(remembered: Fingerprint | None, live: Fingerprint, floor: float) -> str | None:
    if remembered is None:
        return None
    score = similarity(remembered, live)
    if score < floor:
        return f"it resembles the remembered element only {score:.2f} (at least {floor:.2f} needed)"
    return None


class Words:
    """Distinguishing words (canonical) and small numbers of an element.

    `names` are the words the element must not lack: those of its page-object name, which a
    person chose, or those of the failed selector when the name has none; `hints` are all words,
    the selector's included, any of which shows that a candidate is about the same thing;
    `attested` are the name words the failed selector carries too, so the page itself named the
    element with them.
    """

    def __init__(self, names: list[str], hints: list[str], numbers: set[str],
                 attested: set[str] = frozenset(), spelled: set[str] = frozenset(),
                 named_numbers: set[str] = frozenset()):
        self.names = list(dict.fromkeys(names))
        self.hints = list(dict.fromkeys(names + hints))
        self.numbers = numbers
        self.named_numbers = set(named_numbers)  # those of the page-object name, which a person chose
        self.attested = set(attested)  # name words the failed selector carries too
        self.spelled = set(spelled)    # every word as written, before synonyms


def wanted_words(element_name: str, failed_selector: str, page_name: str = "") -> Words:
    """What sets the wanted element apart: its page-object name and the selector that failed."""
    selector = _SELECTOR_SYNTAX.sub(" ", failed_selector)
    # Syntax words (text, div, contains) are noise outside quotes; a quoted value is the page's own
    # name for the element, whatever its words ("@search_text" says text).
    outside = _SELECTOR_SYNTAX.sub(" ", _QUOTED_VALUE.sub(" ", failed_selector))
    quoted_values = " ".join(match.group(2) for match in _QUOTED_VALUE.finditer(failed_selector))
    from_selector = list(dict.fromkeys([w for w in _words(outside) if w not in SELECTOR_NOISE]
                                       + _words(quoted_values)))
    subject = set(_words(page_name)) - {"page"}
    # first/last beside a row word (first_row_delete) is a place among look-alikes, which the
    # sources judge; the element never shows it. Alone it may name the element (first_name).
    raw = re.findall(r"[a-z]+", fold(element_name))
    subject |= set(POSITION_WORDS) if ROW_WORDS.intersection(raw) else set()
    named = [w for w in _words(element_name) if w not in subject] or _words(element_name)
    attested = {w for w in named if any(_same(w, found) for found in from_selector)}
    spelled_out = {NUMBER_WORDS[w] for w in raw if w in NUMBER_WORDS}
    named_numbers = _numbers(element_name) | spelled_out
    return Words(named or from_selector, from_selector, named_numbers | _selector_numbers(failed_selector),
                 attested, set(_spelled(element_name)) | set(_spelled(selector)) - SELECTOR_NOISE, named_numbers)


def _contradiction(wanted: Words, live: Fingerprint, remembered: Fingerprint | None,
                   step_text: str = "") -> str | None:
    names, texts = _named_and_shown(live)
    have = [w for text in names + texts for w in _words(text)]
    joined = {a + b for a, b in zip(have, have[1:])}  # "user name" also reads as "username"
    shared = [w for w in wanted.hints if any(_same(w, h) for h in (*have, *joined))]
    if not shared:  # nothing in common to compare: resemblance and fitness decide, and a number
        # the candidate shows (a pager's "2" for page_three_link)
        shows_number = any(_numbers(text) for text in texts)
        return _number_clash(wanted, live, names, texts, step_text) if shows_number else None
    # A word of the row or card the step quotes is the row's, not missing from the element (the
    # "Restock" button of the product "Mechanical keyboard" for restock_keyboard_button).
    row = set(_words(live.row_text or "")) if _row_quoted(step_text, live) else set()
    missing = [w for w in wanted.names if w not in shared and not any(_same(w, r) for r in row)]
    # A word the wanted element lacks contradicts it when it names something: a known word that
    # tells controls apart, or a word of the candidate's own id, name or test id ("now" in a
    # "Pay now" text does not).
    named_words = {w for text in names for w in _words(text)}
    extra = [h for h in have if len(h) >= 3 and (h in SYNONYMS or h in named_words)
             and not any(_same(w, h) for w in wanted.hints)]
    if missing and extra:
        return f"its words contradict the wanted element: '{extra[0]}' where '{missing[0]}' was wanted"
    lacking = _lacking_qualifier(wanted, missing, shared, live, remembered, step_text)
    if lacking:
        return f"it lacks '{lacking}', the word that sets the wanted element apart from it"
    return _number_clash(wanted, live, names, texts, step_text)


def _number_clash(wanted: Words, live: Fingerprint, names: list[str], texts: list[str],
                  step_text: str = "") -> str | None:
    shown = {n for text in names + texts for n in _numbers(text)}
    # The row or card it sits in shows its number too: in its id (#user-row-7), as the number it
    # leads with (trial "3 Complete 0.881"), or in the text the step names it by (the study
    # "resnet18-lr-search").
    shown |= {n for ancestor in live.ancestry for n in re.findall(r"(?<!\d)(\d{1,2})(?!\d)", ancestor.id)}
    row = fold(live.row_text or "")
    shown |= set(_LEADING_NUMBER.findall(row)) | (_numbers(row) if _row_quoted(step_text, live) else set())
    # A number of the candidate's own counts when both its id (or name) and its visible texts
    # carry it ("street2", "Street line 2"); a number in an id alone is often a version.
    named = {n for text in names for n in _trailing_numbers(text)} & {n for t in texts for n in _numbers(t)}
    lacked = wanted.numbers - shown
    # A "1" only the failed selector gave (button#dubois-switch1) is often a component library's
    # counter, and the first of a series often shows no number ("Street", "Street 2"): a
    # candidate that shows none is not another one of the series.
    if lacked == {"1"} and not shown and "1" not in wanted.named_numbers:
        lacked = set()
    if lacked:
        return f"the wanted element is number {min(lacked)} and the candidate is not"
    if named - wanted.numbers:
        return f"the candidate is number {min(named - wanted.numbers)} and the wanted element is not"
    return None


def _lacking_qualifier(wanted: Words, missing: list[str], shared: list[str], live: Fingerprint,
                       remembered: Fingerprint | None, step_text: str = "") -> str | None:
    """The word that makes the candidate the plainer sibling of the wanted element, if any.

    A renamed element trades its words for others (password for pwd, login for Sign in); it
    does not keep some of them as they were written and drop the one that set it apart. So a
    candidate is refused when it literally names itself with part of the wanted words and lacks
    one the wanted element itself carried: password for confirm password, delete account for
    delete account permanently. What the element carried is known from the words its
    page-object name and failed selector share, when the candidate's own id, name or test id
    shows the rest; and from the texts its remembered fingerprint showed, when any of the
    candidate's words does. A candidate that shows only a generic text ("Edit", "Add to cart")
    takes its identity from its row or card, which the guard does not judge; nor is a word lacked
    that the row or card shows when the step quotes that row's text. Words of place
    or presentation (main, top, primary ...) set nothing apart. The remembered element itself
    with a text reworded and its own id kept is no sibling: ids tell siblings apart. (A
    resemblance, however high, does not: a "Next" link to another page is alike in all but the
    title that named the page.) Nor is a link to the remembered element's own target: siblings
    lead to places of their own (a permalink retitled "Link to this heading", a user's "Edit"
    link that became the user's name).
    """
    if remembered is not None and (_same_own_id(remembered, live) or _same_own_target(remembered, live)):
        return None
    names, texts = _named_and_shown(live)
    own = {w for text in names for w in _spelled(text)} & wanted.spelled
    shown = {w for text in names + texts for w in _spelled(text)} & wanted.spelled
    carried = set(wanted.attested) if any(CANONICAL.get(w, w) in shared for w in own) else set()
    if remembered is not None and any(CANONICAL.get(w, w) in shared for w in shown):
        carried |= {w for text in _named_and_shown(remembered)[1] for w in _words(text)}
    # The cell or box it sits in may carry the word for it (a column's th.status around a sort
    # link whose text went from "Status" to "Active").
    around = {w for ancestor in live.ancestry[:_CARRYING_ANCESTORS] for text in (ancestor.id, *ancestor.classes)
              for w in _words(text)}
    # So may a link's destination: a user's name that now links to /users/edit/3/ is the edit link.
    around |= set(_words(_link_path(live.href)))
    # And the row or card the step names by a quote: the delete icon of the experiment "ventas".
    if _row_quoted(step_text, live):
        around |= set(_words(live.row_text or ""))
    lacking = [w for w in missing if w in carried and w not in SOFT_WORDS and len(w) >= 3
               and not any(_same(w, h) for h in around)]
    return lacking[0] if lacking else None


def _keeps_named_id(failed_selector: str, live: Fingerprint) -> bool:
    """The element has the id the failed selector named it by (`#sidebar > #table-search`, broken
    by the path above it): an id names one element of the page, whatever words it shows now."""
    return _stable_id(live) and ("id", live.id) in failed_attributes(last_step(failed_selector))


def _named_as_remembered(healed_selector: str, remembered: Fingerprint | None, live: Fingerprint) -> bool:
    """The selector is the remembered element's own id or test id, nothing more, and the element
    it finds carries it: a selector verified to find one element names it by what the page calls
    it. A generated id does not name (another render may give it to another element)."""
    if remembered is None:
        return False
    named = _NAMING_SELECTOR.fullmatch(healed_selector.strip())
    if named is None:
        return False
    attribute, value = ("id", named.group(1)) if named.group(1) else (named.group(2), named.group(4))
    if attribute == "id":
        return value == live.id and _same_own_id(remembered, live) and _stable_id(live)
    return value in remembered.test_ids.values() and live.test_ids.get(attribute) == value


def _stable_id(live: Fingerprint) -> bool:
    """It has an id of its own, not one generated (another render may give that to another element)."""
    return bool(live.id) and not GENERATED_ID.match(live.id)


def _row_quoted(step_text: str, live: Fingerprint) -> bool:
    """The step quotes a text of the row or card the element sits in."""
    row = set(_words(live.row_text or ""))
    return any(quoted and set(quoted) <= row for quoted in (_words(text) for text in quoted_texts(step_text)))


def _same_own_id(remembered: Fingerprint, live: Fingerprint) -> bool:
    return bool(remembered.id) and remembered.id == live.id


def _same_own_target(remembered: Fingerprint, live: Fingerprint) -> bool:
    """Both are links to one place; an empty, "#" or script target leads nowhere of its own."""
    target = (remembered.href or "").strip()
    return bool(target) and target != "#" and not target.lower().startswith("javascript:") \
        and target == (live.href or "").strip()


def _link_path(href: str | None) -> str:
    """The path of a link's target, without scheme, host, query and fragment: what the link
    opens ("" for "#..." and for a script)."""
    target = (href or "").strip()
    return "" if target.lower().startswith("javascript:") else urlsplit(target).path


def _named_and_shown(f: Fingerprint) -> tuple[list[str], list[str]]:
    """An element's own names (id, name, test ids) and the texts it shows."""
    return ([f.id, f.name, *f.test_ids.values()],
            [f.aria_label, f.label, f.text, f.placeholder, f.title, f.alt, f.value])


def _same(wanted: str, found: str) -> bool:
    if wanted == found:
        return True
    shorter, longer = sorted((wanted, found), key=len)
    if len(shorter) >= 3 and longer.startswith(shorter):
        return True
    return len(shorter) >= 5 and fuzz.ratio(wanted, found) >= 85


def _words(text: str) -> list[str]:
    found = re.findall(r"[a-z]+", fold(text))
    return [CANONICAL.get(w, w) for w in found if len(w) >= 2 and w not in NEUTRAL_WORDS]


def _spelled(text: str) -> list[str]:
    """The words as written, before synonyms: "pwd" stays "pwd"."""
    return [w for w in re.findall(r"[a-z]+", fold(text)) if len(w) >= 3 and w not in NEUTRAL_WORDS]


def _numbers(text: str) -> set[str]:
    """Small numbers that tell siblings apart: "street2", "line 2"; not generated ids ("input-37")."""
    return _trailing_numbers(text) | set(re.findall(r"(?<!\w)(\d{1,2})(?!\w)", fold(text)))


def _selector_numbers(selector: str) -> set[str]:
    """The ordinals a failed selector gives: a number glued to a word (street2, line2) or after a
    word naming a numbered part (address-line-2); not a class's, a row's or a generated id's."""
    text = fold(_SELECTOR_SYNTAX.sub(" ", _SELECTOR_CLASSES.sub(" ", selector)))
    ignored = NEUTRAL_WORDS | SELECTOR_NOISE | _GENERATED_PREFIXES
    return {number for word, separator, number in _SEPARATED_NUMBER.findall(text)
            if len(word) >= 3 and word not in ignored and (not separator or word in PART_WORDS)}


def _trailing_numbers(text: str) -> set[str]:
    ignored = NEUTRAL_WORDS | SELECTOR_NOISE | _GENERATED_PREFIXES
    return {number for word, number in _TRAILING_NUMBER.findall(fold(text)) if word not in ignored}


def _describe(live: Fingerprint) -> str:
    return f"<{live.tag}{' id=' + repr(live.id) if live.id else ''}>"
