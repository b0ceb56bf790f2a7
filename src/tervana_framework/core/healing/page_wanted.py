"""What a page-object name, the selector that failed and the step say about the wanted element,
read once per heal for the page-first scan: its identity words, the roles some words give (title,
filter, breadcrumb, row, tab ...), a position among look-alikes, the kinds the action allows, the
attributes the selector tested, the step's quotes and its verb."""

import re
from dataclasses import dataclass, field

from ..providers.local.scoring import (GENERATED_ID, SIDEBAR_WORDS, failed_attributes, failed_value, last_step,
                                     selector_values)
from ..shared.vocabulary import NUMBER_WORDS, POSITION_WORDS, ROW_WORDS, SOFT_WORDS, fold, quoted_texts, words

# Raw words of a page-object name that say what kind of element it is, or where.
_LABEL = {"label", "etiqueta"}  # a name's last word saying the element is a field's label
_HEADING = {"title", "titulo", "heading", "headline", "encabezado", "h1", "h2", "h3"}
FILTER_WORDS = {"filter", "filters", "filtro", "filtros", "facet", "facets"}
BREADCRUMB_WORDS = {"breadcrumb", "breadcrumbs", "crumb", "crumbs", "migas"}
_MESSAGE = {"message", "messages", "mensaje", "msg", "alert", "notice", "flash", "toast", "notification",
            "indicator", "badge", "status", "aviso"}
_TAB = {"tab", "tabs", "pestana", "pestanas"}
_COUNT = {"count", "counter", "total", "occurrences", "figure", "metric", "conteo", "contador", "cifra"}  # a number
_COLUMN = {"column", "columns", "col", "columna", "columnas"}
_PERMALINK = {"permalink", "anchor", "headerlink", "ancla"}
DESCRIPTION_WORDS = {"description", "descripcion", "intro", "introduction", "summary", "resumen", "lead", "paragraph"}
_ACTIVE = {"active", "current", "selected", "activo", "activa", "actual", "seleccionado", "seleccionada"}
# A toggle may be a switch or a button that opens a panel: either is clicked.
_KINDS = {"checkbox": "check", "chk": "check", "check": "check", "radio": "check",
          "link": "link", "lnk": "link", "enlace": "link", "button": "click", "btn": "click", "boton": "click",
          "toggle": "click",
          "field": "fill", "input": "fill", "textbox": "fill", "txt": "fill", "campo": "fill", "textarea": "fill",
          "select": "select", "dropdown": "select", "combo": "select", "combobox": "select"}
# Actions whose step may quote the value typed or chosen rather than what the page shows; and step
# verbs that quote the name of what they make ("When I add the member "Marta Gil""), not yet shown.
_VALUE_ACTIONS = {"fill", "select"}
_CREATING = {"add", "register", "invite"}  # the look-alike rows stay out all the same
_STEP_VERB = re.compile(r"\s*(?:given|when|then|and|but|\*)?\s*i\s+([a-z]+)")
_CHOOSING = {"choose", "select", "pick", "elijo", "escojo", "selecciono"}  # the step quotes an option
_CHOOSER = re.compile(r"role\s*=\s*[\"']?(combobox|listbox)\b")  # a selector that names a chooser
ACTION_KINDS = {"click": {"click", "link", "check"}, "fill": {"fill"}, "select": {"select"}}


@dataclass
class Wanted:
    """What the name, the failed selector and the step say about the element."""
    words: list[str]                        # identity words of the name (canonical)
    selector_words: list[str]
    roles: set[str]                         # heading, filter, breadcrumb, message, row
    position: int | None                    # 0 first, 1 second, -1 last
    kinds: set[str] | None                  # the kinds the action or the name allows; None: any
    link: bool                              # the name says link
    failed: tuple[str, str] | None          # (attribute, value) the failed selector relied on
    quoted: list[list[str]] = field(default_factory=list)
    tested: list[tuple[str, str]] = field(default_factory=list)  # every attribute the selector tested
    in_sidebar: bool = False                # the name, selector or step places it in a sidebar or menu
    tag: str = ""                           # the tag the failed selector's last step names, if any
    named_place: bool = False               # the page-object name itself says sidebar, toc, nav ...
    quoted_raw: list[str] = field(default_factory=list)  # the quoted texts as written
    quote_gone: bool = False                # a text the step quotes is shown nowhere on the page
    quotes_shown: bool = True               # the step quotes what the page shows, not a value typed or chosen
    verb: str = ""                          # a name word that is the step's verb ("When I drop the table")
    names_new: bool = False                 # the step makes something and may quote its name, not yet shown
    row_quoted: bool = False                # a row or card shows a text the step quotes: it picks that row
    tested_text_once: bool = False          # one element of the selector's tag shows the text it tested


def wanted_from(element_name: str, failed_selector: str, action: str, step_text: str, page_name: str = "") -> Wanted:
    raw = re.findall(r"[a-z]+|\d+", fold(element_name))
    kinds = {_KINDS[w] for w in raw if w in _KINDS}
    control = bool(kinds) or action in ACTION_KINDS
    raw = [NUMBER_WORDS.get(w, w) for w in raw]
    roles = {role for role, marks in (("filter", FILTER_WORDS), ("breadcrumb", BREADCRUMB_WORDS), ("row", ROW_WORDS),
                                      ("tab", _TAB), ("active", _ACTIVE), ("column", _COLUMN),
                                      ("permalink", _PERMALINK)) if marks & set(raw)}
    # title_label: the label that says Title, not a title; what the words before it say is its text.
    label = bool(raw) and raw[-1] in _LABEL
    if not control and not label and DESCRIPTION_WORDS & set(raw):
        roles.add("description")
    if not control and not label and _HEADING & set(raw):
        roles.add("heading")
    if not control and not label and _MESSAGE & set(raw):
        roles.add("message")
    if not control and not label and raw and raw[-1] in _COUNT:
        roles.add("count")
    role_marks = (FILTER_WORDS | BREADCRUMB_WORDS | ROW_WORDS | _TAB | _ACTIVE | _COLUMN | _PERMALINK | set(POSITION_WORDS)
                  | set(_KINDS)
                  | (DESCRIPTION_WORDS if "description" in roles else set())
                  | (_HEADING if "heading" in roles else set()) | (_MESSAGE if "message" in roles else set())
                  | (_COUNT if "count" in roles else set()))
    kept = " ".join(w for w in raw if w not in role_marks)
    identity = [w for w in dict.fromkeys(words(kept)) if w not in SOFT_WORDS]
    # UsersPage.search_users_box: "users" is the page's subject, shown by the page rather than the box.
    own_words = [w for w in identity if w not in words(page_name)]
    identity = own_words or identity
    allowed = ACTION_KINDS.get(action)
    if "check" in kinds:
        allowed = {"check"}
    elif action == "click" and ("select" in kinds or "filter" in roles or _CHOOSER.search(failed_selector)):
        allowed = allowed | {"select"}  # group_select or category_filter clicked: the chooser is opened
    elif allowed is None and kinds:
        allowed = kinds | ({"click"} if "link" in kinds else set())
    values = [v for v in selector_values(failed_selector) if not GENERATED_ID.match(v)]
    from_selector = [w for w in dict.fromkeys(words(" ".join(values))) if w not in identity and not w.isdigit()]
    # "last" in last_login_column is the column's own text when the step or selector shows it.
    written = set(re.findall(r"[a-z]+", fold(" ".join(quoted_texts(step_text) + values))))
    position = next((POSITION_WORDS[w] for w in raw if w in POSITION_WORDS and w not in written), None)
    places = set(raw) | set(re.findall(r"[a-z]+", fold(failed_selector + " " + step_text)))
    # The step's verb, when the name says it too, is what the control does (drop_table_tab for "When
    # I drop the table"): the control must show it, not only its row or tab.
    verb = _step_verb(step_text)
    return Wanted(identity, from_selector, roles, position, allowed, "link" in kinds,
                  failed_value(last_step(failed_selector)), [words(text) for text in quoted_texts(step_text)],
                  failed_attributes(last_step(failed_selector)), bool(places & SIDEBAR_WORDS),
                  _last_tag(failed_selector), bool(set(raw) & SIDEBAR_WORDS), quoted_texts(step_text),
                  quotes_shown=action not in _VALUE_ACTIONS and not _chooses(step_text),
                  verb=verb if verb in identity else "",
                  names_new=verb in _CREATING)


def _chooses(step_text: str) -> bool:
    """The step chooses a value ("When I choose the product "Mini pump""): a chooser's option,
    which the page shows once opened, whatever the action on the chooser."""
    match = _STEP_VERB.match(fold(step_text))
    return bool(match) and match.group(1) in _CHOOSING


def _step_verb(step_text: str) -> str:
    """The step's verb, canonical: "When I drop the table "customers"" -> drop."""
    match = _STEP_VERB.match(fold(step_text))
    verb = words(match.group(1)) if match else []
    return verb[0] if verb else ""


def _last_tag(selector: str) -> str:
    """The tag of the failed selector's last step: div.md-tabs__inner, //th[...], or none (#id)."""
    match = re.match(r"[(/]*([a-zA-Z][a-zA-Z0-9-]*)", last_step(selector.strip()))
    return match.group(1).lower() if match else ""
