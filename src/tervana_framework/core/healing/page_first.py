"""The cold path: the live page's own candidates scored against what is known without a fingerprint.

With no remembered element, or none that the memory matched clearly (an element whose text and
classes both changed), before the AI provider is asked, every visible control and
text-bearing element of the whole page (not the prompt's cut) is scored against:

- the page-object name's words, and the role some of them give: title/heading wants an
  h1-h3, filter an element of the filter panel, breadcrumb one of the breadcrumb trail,
  message an alert or status text, row/card an element of a repeating row or card,
  first/second/third/last a position among look-alikes, checkbox/link/button/field a kind;
- the failed selector's words and how close its id, name or class is to the candidate's;
- the texts the step quotes: the element's own text, or its row's or card's.

A candidate is chosen only when it is a clear winner: above a floor and ahead of every other
candidate that is not its own wrapper or content by a lead. Otherwise the AI provider is asked,
as it always was. Whatever is chosen still goes through the heal guard.
"""

import re
from dataclasses import dataclass
from functools import cache
from pathlib import Path

from playwright.sync_api import Error as PlaywrightError

from . import manager_contract
from ..element_memory import page_scan
from ..element_memory import Fingerprint, fingerprint_of, similarity
from ..shared.healing_events import PAGE
from ..shared.test_ids import TEST_ID_ATTRIBUTES
from .healing_sources import Candidate, HealRequest
from .page_wanted import ACTION_KINDS, BREADCRUMB_WORDS, DESCRIPTION_WORDS, FILTER_WORDS, Wanted, wanted_from
from ..providers.local.scoring import GENERATED_ID, best_found, closeness, match_any
from ..shared.vocabulary import NOISE_WORDS, fold, word_match, words

FLOOR = 3.5  # the least score a winner needs
ROLE_FLOOR = 3.0  # the same, for a name that gives only a role (page_title): an h1 alone reaches it
LEAD = 1.5   # how far it must lead the next candidate that is not its wrapper or content

_PARAGRAPH_WORDS = 5  # a block showing this many words reads as a paragraph
_ACTIVE_MARKS = {"active", "current", "selected", "is-active", "on"}
# What a control does: a name word of these that the candidate lacks rules it out (next is not
# any link); the vocabulary's canonical words.
_DOING_WORDS = {"login", "logout", "search", "submit", "save", "cancel", "delete", "edit", "add", "close",
                "next", "back", "confirm", "buy", "register", "forgot", "upload", "download", "filter"}
_MESSAGE_MARKS = {"message", "alert", "flash", "notice", "toast", "error", "success", "status",
                  "notification", "messages", "errorlist", "warning", "info", "callout"}
_MESSAGE_ROLES = {"alert", "status", "log", "alertdialog"}
_SHOWN_ATTRIBUTES = {"text", "value", "aria-label", "title"}  # a selector's tests of what the element shows
# Where an element shows a quote of its own; a control shows one on its label too.
_OWN_SHOWING = ("text", "aria-label", "value", "title", "alt")
_CONTROL_SHOWING = _OWN_SHOWING + ("label",)

# The candidate's own fields, under the names the local provider weighs them by, and how telling a
# word is around it.
_OWN_FIELDS = {"id": "id", "data-testid": "test_id", "name": "name", "aria-label": "aria_label",
               "label": "label", "text": "text", "value": "value", "placeholder": "placeholder",
               "title": "title", "alt": "alt", "class": "classes", "href": "href"}
_AROUND_WEIGHTS = {"before": 1.5, "item": 1.5, "region": 1.0}
_OWN_EVIDENCE = 2.0      # some word must be found this strongly on the candidate itself
_UNSEEN_WORD = 1.0      # a name word missing from a candidate whose own text the step quotes
_SELECTOR_SHARE = 0.5    # the failed selector's words count half: they may be outdated
_ROLE_FIT = 1.5
_KIND_FIT = 1.0
_ICON_TARGET = 2.5  # a word of the place an icon link goes to, as telling as a text it would show
_OTHER_DOING = 1.0
_BLOCK_LIKENESS = 0.8  # how close a block's id or class must stay to the failed one
_LINK_FIT = 1.0
_KEPT_ID_FIT = 2.0  # the id the failed selector named it by, on top of its closeness
_HEADING_FIT = {1: 3.0, 2: 2.0, 3: 1.5}  # a title is the page's h1 more often than a lower heading
_POSITION_FIT = 2.0
_QUOTED_OWN, _QUOTED_WITHIN, _QUOTED_ITEM = 3.0, 2.0, 2.5
_SENTENCE_WORDS = 4  # a quote this long is a sentence of the page, not a word many elements show
_FILTERING_KINDS = {"fill", "check"}  # controls that filter by what is typed or ticked
_NUMBER_TEXT = re.compile(r"^\W{0,2}\d{1,3}(?:[.,\s]\d{3})*(?:[.,]\d+)?\W{0,2}$")  # 12, 1,024, €249.00, 33.3%; no 3.40.1
_PLAIN_BLOCKS = {"div", "span"}  # tags that only wrap: what they show is their content's
_SOURCE = Path(__file__).with_name("page_first.js").read_text(encoding="utf-8")
_DESCRIBE_JS = ("(containers) => {%s%s\nconst found = pageFirst.candidates(containers);"
                "\nconst index = new Map(found.map((el, i) => [el, i]));"
                "\nreturn found.map((el) => pageFirst.describe(el, index));\n}") % (page_scan.DESCRIBE_SOURCE, _SOURCE)
_BEHIND_MODAL_JS = "(el) => {%s%s\nreturn pageFirst.behindModal(el);\n}" % (page_scan.DESCRIBE_SOURCE, _SOURCE)
# The element memory's selector forms, for the same candidates.
_SELECTORS_JS = ("([position, containers]) => {%s%s%s\nconst found = pageFirst.candidates(containers)[position];"
                 "\nreturn found ? selectorsFor(found) : [];\n}") % (
    page_scan.DESCRIBE_SOURCE, page_scan.SELECTORS_SOURCE, _SOURCE)


@dataclass
class Scored:
    score: float
    position: int   # among the page's candidates, for their selectors
    owner: int      # the nearest candidate that holds it, or -1


def heal_from_page(request: HealRequest, remembered: Fingerprint | None = None) -> Candidate | None:
    """The live page's clear winner, with a selector that finds it alone; None leaves it to the AI.
    `remembered`: the element's fingerprint, when the memory holds one but found no clear winner;
    the guard then judges the winner against it."""
    try:
        containers = request.action not in ACTION_KINDS  # a text may be read from a whole block
        described = request.page.evaluate(_DESCRIBE_JS, containers)
        wanted = wanted_from(request.element, request.failed_selector, request.action, request.step_text,
                             request.key.rpartition(".")[0])
        floor = FLOOR if wanted.words or wanted.quoted else ROLE_FLOOR
        into_controls = (wanted.kinds is not None or "tab" in wanted.roles) and "column" not in wanted.roles
        winner = clear_winner(rank(described, wanted), floor, described, into_controls, wanted.tag, wanted.tested)
        return _candidate(request, winner, containers, remembered) if winner is not None else None
    except PlaywrightError:  # the page changed or closed under the scan: the AI has its turn
        return None


def behind_open_dialog(page, selector: str) -> bool:
    """An open modal dialog keeps the element the selector finds from clicks and keys."""
    try:
        return bool(page.locator(selector).first.evaluate(_BEHIND_MODAL_JS))
    except PlaywrightError:  # gone under the check: the guard's other checks judge it
        return False


def rank(described: list[dict], wanted: Wanted) -> list[Scored]:
    # A word of the name that the page shows nowhere was renamed away and tells no candidate apart;
    # one that says what a control does (next, delete, save ..., or the step's verb) or a number is
    # kept: without it, the element is gone.
    shown = _shown_words(described, rows=False)
    kept = [w for w in wanted.words if w in _DOING_WORDS or w == wanted.verb or w.isdigit()
            or any(word_match(w, other) for other in shown)]
    if kept:  # none of them shown at all: the element is more likely gone than renamed
        wanted.words = kept
    shown |= _shown_words(described)
    wanted.quote_gone = any(quoted and not set(quoted) <= shown for quoted in wanted.quoted)
    if wanted.quote_gone and wanted.quotes_shown and not wanted.names_new:
        return []  # what the step names the element or its row by is gone: so is the element
    # (A filter's quote is the value it filters by, which the rows it keeps show too; a count's
    # quoted number is the count, not a row's.)
    wanted.row_quoted = wanted.quotes_shown and "filter" not in wanted.roles and any(
        _picks_a_row(_rows_showing(quoted, described), described, wanted) for quoted in wanted.quoted
        if quoted and not ("count" in wanted.roles and all(w.isdigit() for w in quoted)))
    if not (wanted.words or wanted.roles or wanted.quoted or wanted.position is not None):
        return []  # nothing says which element is wanted
    wanted.tested_text_once = sum(c["tag"] == wanted.tag and _shows_failed_text(c, wanted.tested)
                                  for c in described) == 1
    families = _family_ranks(described)
    scored = []
    for position, candidate in enumerate(described):
        value = score(candidate, wanted, families[position])
        if value is not None:
            scored.append(Scored(value, position, candidate["owner"]))
    return sorted(scored, key=lambda s: (-s.score, s.position))


def gone_by_quote(request: HealRequest) -> str:
    """The text the step quotes to name the element or its row, when the live page shows it
    nowhere: what it names is gone, and no source should heal it to a look-alike. "" when every
    quote is shown, or the step quotes a value typed or chosen, or the name of what it makes."""
    wanted = wanted_from(request.element, request.failed_selector, request.action, request.step_text,
                         request.key.rpartition(".")[0])
    if not wanted.quoted or not wanted.quotes_shown or wanted.names_new:
        return ""
    try:  # one light read of the page's texts: the candidates' full description is not needed
        shown = {w for text in request.page.evaluate(_PAGE_TEXTS_JS, list(_NAMING_ATTRIBUTES)) for w in _words(text)}
    except PlaywrightError:  # the page changed under the scan: the sources judge it
        return ""
    return next((raw for raw, quoted in zip(wanted.quoted_raw, wanted.quoted) if quoted and not set(quoted) <= shown),
                "")


# Everything the page shows, or shows once opened: its rendered text, every text node, hidden
# ones included (a collapsed menu's items, which a step may open) but no script's or style's, the
# values of its fields and buttons (a text step may read one: 'the status is "Available"') and the
# attributes that name elements: what any candidate of the page-first scan could show, and more.
_NAMING_ATTRIBUTES = ("id", "name", "aria-label", "title", "alt", "placeholder", *TEST_ID_ATTRIBUTES)
_PAGE_TEXTS_JS = """(attributes) => {
  const root = document.body || document.documentElement;
  const texts = [root.innerText];
  for (const field of document.querySelectorAll('input:not([type=hidden]), textarea, select, button')) {
    texts.push(field.tagName === 'SELECT' ? Array.from(field.selectedOptions, o => o.text).join(' ')
                                          : String(field.value).slice(0, 200));
  }
  for (const el of root.querySelectorAll('*')) {
    for (const name of attributes) {
      const value = el.getAttribute(name);
      if (value) texts.push(value);
    }
  }
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const skipped = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE']);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!skipped.has(node.parentElement && node.parentElement.tagName) && node.nodeValue.trim()) texts.push(node.nodeValue);
  }
  return texts;
}"""


def _shown_words(described: list[dict], rows: bool = True) -> set[str]:
    """The words the page's candidates show: their own texts and names, the text before them and,
    with `rows`, their rows' and cards'."""
    keys = (*_OWN_FIELDS.values(), "before", *(("item",) if rows else ()))
    return {w for c in described for key in keys for w in _words(c[key])}


def _rows_showing(quoted: list[str], described: list[dict]) -> set[str]:
    """The rows or cards that show the quoted words and more: one of them is the row the step names;
    a tab or list item showing just the quote is a candidate itself, and a value every row shows (a
    column's) names none."""
    return {c["item"] for c in described if c["item_tag"] and set(quoted) < set(_words(c["item"]))}


def _picks_a_row(rows: set[str], described: list[dict], wanted: Wanted) -> bool:
    """One row or card shows the quote, and it holds an element of the kind wanted: a detail
    table's "Title" row names the page's book, not the row its Delete button is in."""
    return len(rows) == 1 and any(c["item"] in rows and (wanted.kinds is None or c["kind"] in wanted.kinds)
                                  for c in described)


def clear_winner(ranked: list[Scored], floor: float = FLOOR, described: list[dict] | None = None,
                 into_controls: bool = True, wanted_tag: str = "", tested: list[tuple[str, str]] = ()) -> Scored | None:
    if not ranked or ranked[0].score < floor:
        return None
    best = ranked[0]
    owners = {s.position: s.owner for s in ranked}
    for other in ranked[1:]:
        if best.score - other.score >= LEAD:
            break
        if not _related(best, other, owners):
            return None
    return _innermost(best, ranked, owners, described, into_controls, wanted_tag, tested) if described is not None \
        else best


def _innermost(best: Scored, ranked: list[Scored], owners: dict[int, int], described: list[dict],
               into_controls: bool, wanted_tag: str = "", tested: list[tuple[str, str]] = ()) -> Scored:
    """A block and the element inside it that shows the same text are one candidate: the element;
    a text to read (a column heading) is not the link inside it, unless the name says control."""
    text = described[best.position]["text"]
    inside = [s for s in ranked if s.position > best.position and described[s.position]["text"] == text
              and (into_controls or not described[s.position]["kind"])
              and _holds(best.position, s.position, owners) and best.score - s.score < LEAD]
    # Of the nested elements that show the one text, the one of the tag the selector named (a div
    # bar around its list), else the innermost; a winner of that tag itself stays unless the inner
    # one is close behind (the metric's value box, named by its test id, around the number's div).
    # Within a row, the cell of that tag showing the text the selector tested is the one it named
    # (td[text()='ana.ferreira'] in "owner ana.ferreira").
    best_named = described[best.position]["tag"] == wanted_tag
    named = [s for s in ranked if wanted_tag and described[s.position]["tag"] == wanted_tag
             and (s is best or s.position > best.position and _holds(best.position, s.position, owners)
                  and (described[s.position]["text"] == text and (best.score - s.score < LEAD or not best_named)
                       or _shows_failed_text(described[s.position], tested)))]
    if named:
        return named[-1]
    # A wrapper's classes may resemble the failed selector's more than the element they wrap (a
    # framework's generated classes on every div of a heading): a heading, paragraph, cell or
    # control inside a plain block that shows the same text is the element, however it scored.
    if described[best.position]["tag"] in _PLAIN_BLOCKS and not _keeps_tested_name(described[best.position], tested):
        marked = [s for s in ranked if s.position > best.position and described[s.position]["text"] == text
                  and described[s.position]["tag"] not in _PLAIN_BLOCKS
                  and (into_controls or not described[s.position]["kind"]) and _holds(best.position, s.position, owners)]
        if marked:
            return max(marked, key=lambda s: s.position)
    return max(inside, key=lambda s: s.position) if inside else best


def score(candidate: dict, wanted: Wanted, family: tuple[int, int]) -> float | None:
    """A candidate's score, or None when it is out of the question."""
    if wanted.kinds is not None and candidate["kind"] not in wanted.kinds \
            and not (candidate["pointer"] and "click" in wanted.kinds):
        return None
    if candidate["hidden_title"] and ("heading" not in wanted.roles or wanted.kinds is not None):
        return None
    if candidate["sidebar"] and not wanted.in_sidebar:
        return None  # the site's sidebar repeats what pages lose (search, contents): not this page's element
    if not (wanted.link or "breadcrumb" in wanted.roles) and BREADCRUMB_WORDS & set(_plain_words(candidate["region"])):
        return None  # a breadcrumb trail leads to the pages above this one: no control of this page
    if wanted.quote_gone and wanted.quotes_shown and candidate["item_tag"] and family[1] >= 2:
        return None  # the quoted text picked one of the look-alike rows, and that row is gone
    own = {name: list(_words(candidate[key])) for name, key in _OWN_FIELDS.items()}
    if candidate["pointer"] and not _shows_wanted(own, wanted):
        return None  # a block drawn with a pointer is a control only by what it shows (a tab's "Shipping")
    # An icon link (a heading's permalink) is named by where it goes.
    icon_link = candidate["kind"] == "link" and not own["text"] and not own["aria-label"]
    goes_to = list(_words(candidate["href"].rpartition("#")[2])) if icon_link else []
    if candidate["id"] and GENERATED_ID.match(candidate["id"]):
        own["id"] = []
    around = {name: list(_words(candidate[name])) for name in _AROUND_WEIGHTS}
    quoted, by_row = _quoted_fit(own, around["item"], wanted, candidate["text"], goes_to)
    roles = _role_fit(candidate, wanted, own, around)
    if roles is None:
        return None
    if wanted.row_quoted and not quoted:
        return None  # the quote picks a row or card: an element neither in it nor showing the quote is another
    # The step quoting the element's whole own text names it, whatever word of the name the page
    # does not show, with the role the name gives (welcome_heading: a heading) or a quote of a
    # sentence (a description), not a word that many elements show.
    long_quote = any(len(quoted) >= _SENTENCE_WORDS for quoted in wanted.quoted)
    by_row = by_row or (quoted >= _QUOTED_OWN and (roles > 0 or long_quote))
    total, own_best = roles, 0.0
    # A control still showing the text the failed selector named it by (input[value='Go!'] that
    # became <button>Go!</button>) is named by the page as before, whatever words the tester used.
    # So is one that keeps the id the selector's last step named it by, broken by the path above
    # it: an id names one element of the page.
    kept_id = bool(candidate["kind"]) and _keeps_named_id(candidate, wanted.tested)
    # A text of the tag the selector named, showing the text it tested, too, when no other element
    # of that tag shows it (td[text()='ana.ferreira']; not one of the trials' "Best Trial" chips).
    text_named = candidate["tag"] == wanted.tag and wanted.tested_text_once
    named_before = kept_id or ((bool(candidate["kind"]) or text_named)
                               and _shows_failed_text(candidate, wanted.tested))
    for word in wanted.words:  # each one the page shows must be on the candidate or around it,
        on_it = max(best_found(word, own), _ICON_TARGET * match_any(word, goes_to))
        found = max(on_it, max(weight * match_any(word, around[name]) for name, weight in _AROUND_WEIGHTS.items()))
        # unless the step quotes a text of its row or card, which then names the thing (the user
        # "ana"); what the control does must be on the control itself
        # (When the step's verb is the name's, it is what the control does and the name's other
        # doing words are what it does it to: clear_search_button for "When I clear the search".)
        # A text read does nothing: its doing words say what it is about (checkout_failure_message).
        doing = wanted.kinds is not None and (word == wanted.verb if wanted.verb else word in _DOING_WORDS)
        if doing and word == "sort" and (candidate["kind"] or candidate["pointer"]) and _heading_cell(candidate):
            on_it = found = _ROLE_FIT  # what a column heading one clicks does: it sorts by its column
        # (A number of the name, trial 11's, is not waived by the text or id it was named by.)
        if (not named_before or word.isdigit()) and ((found == 0.0 and not by_row) or (doing and on_it == 0.0)):
            return None  # what a control does is said by the control, not by its row's other buttons
        own_best = max(own_best, on_it)
        total += found if found else 0.0 if kept_id else -_UNSEEN_WORD
    # The name's words must be on the element itself, unless what it is (a filter link) or what
    # the step quotes ties it to the element and they are found around it.
    tied = roles > 0 or quoted >= _QUOTED_WITHIN or named_before
    if wanted.words and own_best < _OWN_EVIDENCE and not tied:
        return None
    clicked = candidate["pointer"] and wanted.kinds is not None  # a pointer's block is a control to click
    if candidate["block"] and not clicked and quoted < _QUOTED_OWN and _closeness(candidate, wanted.failed) < _BLOCK_LIKENESS:
        return None  # a block is read whole only when it shows just what the step quotes, or was renamed a little
    position = _position_fit(family, wanted)
    if own_best < _OWN_EVIDENCE and not (tied or quoted or position > 0):
        return None  # a kind and a likeness of the old selector alone name no element
    total += _SELECTOR_SHARE * sum(best_found(word, own) for word in wanted.selector_words)
    total += 2.0 * sum(_closeness(candidate, tested) for tested in wanted.tested)
    total += quoted + position + (_KEPT_ID_FIT if kept_id else 0.0)
    if wanted.named_place and candidate["sidebar"]:
        total += _ROLE_FIT  # toc_install_from_source: the contents link, not the heading's permalink
    # A control that says it does something the name does not ask for ("Add a user" for the
    # user's name link) is more likely another control; one that also does what is asked ("Save
    # changes" for save_button) says what it does it to.
    asked = set(wanted.words) | set(wanted.selector_words)
    if candidate["kind"]:
        doing = {w for w in own["text"] + own["aria-label"] if w in _DOING_WORDS}
        total -= _OTHER_DOING * bool(doing - asked and not doing & asked)
    kind_fit = _KIND_FIT if wanted.kinds is not None else 0.0  # it is of the kind the action needs
    if wanted.link:  # a link may have become a button or a summary, but a link fits better
        kind_fit += _LINK_FIT if candidate["kind"] == "link" else -_LINK_FIT
    return total + kind_fit


def _role_fit(candidate: dict, wanted: Wanted, own: dict, around: dict) -> float | None:
    """What the role words add; None when the candidate lacks a role the name gives it."""
    total = 0.0
    marks = set(_plain_words(candidate["region"])) | set(_plain_words(candidate["classes"] + " " + candidate["id"]))
    for role in wanted.roles:
        if role == "heading":
            level = candidate["heading"]
            fit = _HEADING_FIT.get(level, 1.0) if level else 1.0 if marks & {"title", "heading"} else 0.0
        elif role == "filter":
            # A chooser is what a list is filtered by most often, wherever it sits.
            fit = _ROLE_FIT if marks & FILTER_WORDS or any(w == "filter" for w in own["text"]) \
                or candidate["kind"] == "select" else 0.0
            if candidate["kind"] in _FILTERING_KINDS and wanted.kinds is not None and not fit:
                continue  # a field or box to filter by need not sit in a filter panel
        elif role == "breadcrumb":
            fit = _ROLE_FIT if marks & BREADCRUMB_WORDS else 0.0
        elif role == "tab":
            fit = _ROLE_FIT if candidate["role"] == "tab" or marks & {"tab", "tabs", "tablist"} else 0.0
        elif role == "column":  # the heading cell, or for a click the sort link in it
            fit = _ROLE_FIT if _heading_cell(candidate) or (wanted.kinds and "thead" in marks) else 0.0
        elif role == "permalink":  # a link to a place on the same page
            fit = _ROLE_FIT if candidate["kind"] == "link" and candidate["href"].startswith("#") else 0.0
        elif role == "description":  # a paragraph of the page, whatever its tag
            paragraph = candidate["tag"] == "p" or len(own["text"]) >= _PARAGRAPH_WORDS and not candidate["kind"]
            fit = _ROLE_FIT if paragraph or marks & DESCRIPTION_WORDS else 0.0
        elif role == "count":  # review_id_count: the row's number, not its other cells; a sentence may
            # hold it, not a block of texts (the figure's card around its label and number)
            fit = _ROLE_FIT if _NUMBER_TEXT.match(candidate["text"]) else 0.0
            if not fit and not candidate["block"] and any(ch.isdigit() for ch in candidate["text"]):
                continue
        elif role == "active":
            # marked on itself or its item (li.active > a); a shown tab pane is "active" for all it holds
            near = set(_plain_words(candidate["classes"] + " " + candidate["id"] + " " + candidate["parent_marks"]))
            fit = _ROLE_FIT if candidate["current"] or candidate["chosen"] or near & _ACTIVE_MARKS else 0.0
        elif role == "message":
            fit = _ROLE_FIT if candidate["role"] in _MESSAGE_ROLES or marks & _MESSAGE_MARKS else 0.0
            if not fit and _says_quoted_sentence(own, wanted):
                continue  # a message the step quotes is named by its words, wherever it is shown (a table's)
        else:  # row
            fit = 1.0 if candidate["item_tag"] else 0.0
        if fit == 0.0:
            return None
        total += fit
    return total


def _quoted_fit(own: dict, item: list[str], wanted: Wanted, text: str, goes_to: list[str]) -> tuple[float, bool]:
    """The step's quoted texts on the element itself, else in its row or card; a step that quotes
    several texts ("Home", "Guide" and "About") wants the element that shows them all. Also says
    whether it was the row's text."""
    quotes = [set(quoted) for quoted in wanted.quoted if quoted]
    if not quotes:
        return 0.0, False
    # A text read is the element's own: a field's label is another element's text.
    shown = {w for name in (_OWN_SHOWING if wanted.kinds is None else _CONTROL_SHOWING) for w in own[name]}
    on_it = sum(quoted <= shown for quoted in quotes)
    around = sum(quoted <= shown | set(item) for quoted in quotes)
    if on_it:
        # An element that shows just the quoted texts is more likely meant than a block around them.
        exact = (set().union(*quotes) >= set(own["text"])
                 or any(set(own[name]) == quote for quote in quotes for name in ("label", "aria-label", "value"))
                 or _opens_with(text, wanted.quoted_raw))
        # The other quotes its card shows (the "Open orders" figure that shows "4"), as they count
        # for the card's other texts.
        in_item = around - on_it
        return ((_QUOTED_OWN if exact else _QUOTED_WITHIN) * on_it + _QUOTED_ITEM * in_item) / len(quotes), in_item > 0
    if not around and goes_to:  # the quoted section an icon link points to: less than a text it shows
        return _QUOTED_WITHIN * sum(quoted <= set(goes_to) for quoted in quotes) / len(quotes), False
    return _QUOTED_ITEM * around / len(quotes), around > 0


def _keeps_tested_name(candidate: dict, tested: list[tuple[str, str]]) -> bool:
    """It still has a class or the id the failed selector tested: the selector named this block."""
    named = dict(tested)
    return ("class" in named and named["class"] in candidate["classes"].split()) \
        or ("id" in named and named["id"] == candidate["id"])


def _shows_wanted(own: dict, wanted: Wanted) -> bool:
    """A word of the name or a quote of the step is in the text the element shows."""
    shown = {w for name in ("text", "aria-label", "title") for w in own[name]}
    return any(match_any(word, list(shown)) for word in wanted.words) \
        or any(quoted and set(quoted) <= shown for quoted in wanted.quoted)


def _heading_cell(candidate: dict) -> bool:
    return candidate["tag"] == "th" or candidate["role"] == "columnheader"


def _says_quoted_sentence(own: dict, wanted: Wanted) -> bool:
    """The element's own text holds a quote of several words: "Payment gateway timeout"."""
    return any(len(quoted) >= 2 and set(quoted) <= set(own["text"]) for quoted in wanted.quoted)


def _opens_with(text: str, quoted: list[str]) -> bool:
    """The text's first sentence is what the step quotes ("describes 'Books of the library'")."""
    folded = fold(text)
    return any(folded.startswith(fold(q)) and folded[len(q):len(q) + 1] in ("", ".", ":", "!", "?")
               for q in quoted if q.strip())


def _position_fit(family: tuple[int, int], wanted: Wanted) -> float:
    rank, size = family
    if wanted.position is None or size < 2:
        return 0.0
    wanted_rank = wanted.position if wanted.position >= 0 else size - 1
    return _POSITION_FIT if rank == wanted_rank else -_POSITION_FIT


def _family_ranks(described: list[dict]) -> list[tuple[int, int]]:
    """Each candidate's place among its look-alikes (same kind, tag, classes, row kind) and their count."""
    keys = [(c["tag"], c["type"], c["role"], c["kind"], c["item_tag"], c["item_parent"],
             re.sub(r"\d+", "", c["classes"])) for c in described]
    counts: dict[tuple, int] = {}
    ranks = []
    for key in keys:
        ranks.append(counts.get(key, 0))
        counts[key] = ranks[-1] + 1
    return [(rank, counts[key]) for rank, key in zip(ranks, keys)]


def _related(best: Scored, other: Scored, owners: dict[int, int]) -> bool:
    """A candidate and its wrapper, or its inner text, are one target, not two."""
    return _holds(best.position, other.position, owners) or _holds(other.position, best.position, owners)


def _holds(outer: int, inner: int, owners: dict[int, int]) -> bool:
    node = owners.get(inner, -1)
    for _ in range(6):
        if node == outer:
            return True
        if node not in owners:
            return False
        node = owners[node]
    return False


def _shows_failed_text(candidate: dict, tested: list[tuple[str, str]]) -> bool:
    """The candidate shows as its own text, value, label or title a text the failed selector tested."""
    shown = {fold(candidate[key]).strip() for key in ("text", "value", "aria_label", "title") if candidate[key]}
    return any(attribute in _SHOWN_ATTRIBUTES and fold(value).strip() in shown for attribute, value in tested)


def _keeps_named_id(candidate: dict, tested: list[tuple[str, str]]) -> bool:
    """The candidate has the id the failed selector's last step tested (`td.content input#username`),
    not a generated one, and the name it tested too: `#password[name='@confirm@password']` is not the
    plain password field that kept the id."""
    named = dict(tested)
    own_id = named.get("id", "")
    return bool(own_id) and candidate["id"] == own_id and not GENERATED_ID.match(own_id) \
        and named.get("name", candidate["name"]) == candidate["name"]


def _closeness(candidate: dict, failed: tuple[str, str] | None) -> float:
    if failed is None:
        return 0.0
    attribute, value = failed
    current = {"class": candidate["classes"], "data-testid": candidate["test_id"],
               "aria-label": candidate["aria_label"]}.get(attribute, candidate.get(attribute, ""))
    if attribute == "value" and not current:
        current = candidate["text"]  # a submit input's value is the text of the button it became
    return closeness(value, current if attribute != "text" or len(current) <= 60 else "")


@cache
def _words(text: str) -> tuple[str, ...]:
    """The vocabulary's words of a text; page texts repeat, so each is read once."""
    return tuple(words(text))


def _plain_words(text: str) -> list[str]:
    return [w for w in re.findall(r"[a-z]+", fold(text)) if w not in NOISE_WORDS]


def _candidate(request: HealRequest, winner: Scored, containers: bool,
               remembered: Fingerprint | None) -> Candidate | None:
    for selector in request.page.evaluate(_SELECTORS_JS, [winner.position, containers]):
        if manager_contract.well_formed(request.healer, selector) and request.page.locator(selector).count() == 1:
            live = fingerprint_of(request.page.locator(selector))
            score = similarity(remembered, live) if remembered is not None else None
            return Candidate(selector, PAGE, live, remembered, score)
    return None
