"""Which live candidate is the remembered element, and when the memory should not say.

- Candidates of a compatible kind only: a field for a field, a control for a control (a link
  that became a `summary`, a button that became a web component, a select's opening link that
  became a combobox), and for a text any element that shows text (a `div` that became a
  `footer`).
- An element and the ancestors showing the same text in the same box are one candidate (the
  scan's `group`): the best-scoring of them stands for all, so a wrapper never outranks, nor
  crowds out, the control it wraps.
- A quoted text of the step that names some rows, cards or list items, not all, picks them:
  candidates in the other rows are left out ("When I delete the user "ana"").
- The give-up rule: the best must reach its kind's floor and lead the runner-up by its kind's
  lead (a confidence threshold other than the default moves every floor by the difference). Both were calibrated together on the development half of the real-release corpus
  (`benchmarks/memory_calibration.py`); the scale is `similarity`'s, 0 to 1.
"""

import re
from dataclasses import dataclass

from .fingerprint import Fingerprint, ScannedCandidate
from .similarity import similarity

FIELD, CONTROL, TEXT = "field", "control", "text"
# From `benchmarks/memory_calibration.py` on both corpora's development halves (109 controls,
# 43 fields, 12 texts): of the pairs that heal the most right with no wrong heal, the middle;
# for controls the pair before the last calibration (0.73/0.09): the pick at 0.65/0.10 healed one
# more development case but stood 0.03 above removed look-alikes, and healed such a removal
# wrongly in the held-out half.
CALIBRATED_AT = 0.7  # the healing manager's default confidence threshold
FLOORS = {CONTROL: 0.73, FIELD: 0.59, TEXT: 0.69}
LEADS = {CONTROL: 0.09, FIELD: 0.17, TEXT: 0.09}

_FIELD_TAGS = {"input", "select", "textarea"}
_CLICK_INPUTS = {"button", "submit", "reset", "image", "checkbox", "radio"}
_FIELD_ROLES = {"textbox", "searchbox", "combobox", "listbox", "spinbutton"}
_CONTROL_TAGS = {"a", "button", "summary", "option"}
_CONTROL_ROLES = {"button", "link", "checkbox", "radio", "switch", "menuitem", "tab", "option"}
_QUOTED = re.compile(r'"([^"]{2,})"|“([^”]{2,})”|(?<![\w])\'([^\']{2,})\'(?![\w])')


def kind_of(f: Fingerprint) -> str:
    if f.role in _FIELD_ROLES or f.editable or f.tag in ("select", "textarea") \
            or (f.tag == "input" and f.type not in _CLICK_INPUTS):
        return FIELD
    if f.tag in _CONTROL_TAGS or f.role in _CONTROL_ROLES or f.tag == "input" \
            or ("-" in f.tag and (f.role or f.aria_label)):
        return CONTROL
    return TEXT


def compatible(remembered: Fingerprint, live: Fingerprint) -> bool:
    """Whether the live element could be the remembered one after a release."""
    if live.tag == remembered.tag:
        return True
    wanted, found = kind_of(remembered), kind_of(live)
    return found == wanted or (wanted == TEXT and found == CONTROL) or (wanted == CONTROL and _chooser(live))


def _chooser(f: Fingerprint) -> bool:
    """A chooser drawn as a combobox, not typed into: a click opens it, as it did the link it
    replaced (a scripted select's opener)."""
    return f.role == "combobox" and not f.editable and f.tag not in _FIELD_TAGS


def quoted_texts(step_text: str) -> list[str]:
    return [next(g for g in match.groups() if g).strip() for match in _QUOTED.finditer(step_text or "")]


@dataclass
class Scored:
    score: float
    candidate: ScannedCandidate


def ranked(remembered: Fingerprint, candidates: list[ScannedCandidate], step_text: str = "") -> list[Scored]:
    """The compatible candidates, one per group, best first."""
    fitting = _picked_rows([c for c in candidates if compatible(remembered, c.fingerprint)], quoted_texts(step_text),
                           remembered)
    best_of_group: dict[int, Scored] = {}
    for candidate in fitting:
        scored = Scored(similarity(remembered, candidate.fingerprint), candidate)
        group = candidate.fingerprint.group if candidate.fingerprint.group is not None else candidate.position
        held = best_of_group.get(group)
        if held is None or scored.score >= held.score:  # on a tie the inner element, later in page order
            best_of_group[group] = scored
    return sorted(best_of_group.values(), key=lambda s: s.score, reverse=True)


def decisive(kind: str, best: float, runner_up: float, threshold: float = CALIBRATED_AT) -> bool:
    """Whether a best score this high and this far ahead is a healing, not a guess. The floors
    were calibrated at the default confidence threshold; another threshold moves them all by
    its difference from it."""
    return best >= FLOORS[kind] + threshold - CALIBRATED_AT and best - runner_up >= LEADS[kind]


def _picked_rows(candidates: list[ScannedCandidate], quotes: list[str],
                 remembered: Fingerprint) -> list[ScannedCandidate]:
    """Leaves out the candidates in rows of a list where the step names other rows. The quotes
    the remembered element's own row showed are that row's: a row must show all of them, and
    when none does, the row is gone and no candidate is left ("Farid Haddad" and "France":
    Hugo's row from France is another). Other quotes pick any row that shows one (the step
    names another row than the one recorded). A quote of the element's own text ("Edit")
    names no row."""
    if not quotes:
        return candidates
    own_row = [q for q in quotes if remembered.row_text and " ".join(q.lower().split()) != remembered.text.lower()
               and _names_row([q], remembered)]
    lists: dict[str, list[ScannedCandidate]] = {}
    for c in candidates:
        if c.fingerprint.row_text:
            lists.setdefault(_list_of(c.fingerprint), []).append(c)
    if own_row:
        own = {id(c) for members in lists.values() for c in members
               if all(_names_row([q], c.fingerprint) for q in own_row)}
        if lists and not own:
            return []  # the remembered row is gone, and the element with it: its look-alikes are others
    left_out = set()
    for members in lists.values():
        if own_row:
            named = {id(c) for c in members} & own
        else:
            named = {id(c) for c in members if _names_row(quotes, c.fingerprint)}
            if not named:
                continue
        if len(named) < len(members):
            left_out |= {id(c) for c in members} - named
    return [c for c in candidates if id(c) not in left_out]


def _names_row(quotes: list[str], f: Fingerprint) -> bool:
    """Whether a quote names the candidate's row: the row shows the quote, or what is left of
    it once the candidate's own text is taken out ("Edit #6030" for an "Edit" in row #6030,
    "Add to cart Red scarf" for an "Add to cart" on the Red scarf card), or the candidate
    itself shows the quote (the user "Ana Silva" is the row whose name link reads so)."""
    row, own = f.row_text.lower(), f.text.lower()
    for quote in (q.lower() for q in quotes):
        rest = " ".join(quote.replace(own, " ").split()) if own else quote
        if (len(rest) >= 2 and _shows(row, rest)) or (own and " ".join(quote.split()) == own):
            return True
    return False


def _shows(text: str, words: str) -> bool:
    return re.search(rf"(?<!\w){re.escape(words)}(?!\w)", text) is not None


def _list_of(f: Fingerprint) -> str:
    """The XPath of the list that holds the candidate's row."""
    steps = (f.xpath or "").split("/")
    return "/".join(steps[:-((f.row_depth or 0) + 1)])
