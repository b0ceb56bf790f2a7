"""The last check before the locator acts on a healed element, whatever found it.

A healed selector may point at the wrong element: a neighbour that looks alike (delete address
for delete account), the opposite control (submit order for cancel order), a sibling field
(street for street2) or the container that holds the target. `refusal` looks at the live
element and says why it must not be used, or returns None:

- the action can be taken on it: a fill needs an enabled, editable field; a select a
  <select>, listbox or combobox; a click must not land on a container of interactive elements;
- when the element's fingerprint is remembered, the candidate resembles it above a floor;
- the words that set the wanted element apart (from its page-object name and the selector that
  failed) are not contradicted by the candidate's own names and texts.
"""

import re
import unicodedata

from rapidfuzz import fuzz

from .element_memory.fingerprint import Fingerprint
from .element_memory.similarity import similarity

RESEMBLANCE_FLOOR = 0.5  # similarity (0..1) a healed element must keep to its remembered fingerprint

_CONTAINER_TAGS = {"body", "html", "form", "table", "tbody", "thead", "tfoot", "tr", "header", "footer",
                   "nav", "main", "section", "article", "aside", "fieldset", "ul", "ol", "dl"}
_CONTAINER_ROLES = {"toolbar", "menubar", "tablist", "navigation", "form", "grid", "table", "group",
                    "region", "list", "listbox", "banner", "dialog"}
_SELECT_ROLES = {"listbox", "combobox"}

# One canonical word for the synonyms (English and Spanish) of the words that tell controls apart.
_SYNONYMS = {
    "delete": ["remove", "eliminar", "borrar", "quitar", "del"],
    "cancel": ["cancelar", "abort", "abortar", "anular"],
    "submit": ["send", "enviar", "place"],
    "save": ["guardar", "grabar", "store"],
    "login": ["signin", "entrar", "acceder", "ingresar", "iniciar", "logon"],
    "logout": ["signout", "salir", "desconectar"],
    "register": ["signup", "registro", "registrarse", "registrar"],
    "search": ["buscar", "busqueda", "find"],
    "next": ["siguiente", "continue", "continuar", "forward"],
    "back": ["previous", "prev", "anterior", "volver", "atras", "regresar"],
    "confirm": ["confirmar", "accept", "aceptar", "ok", "yes"],
    "edit": ["editar", "modificar", "change", "cambiar"],
    "add": ["agregar", "anadir", "new", "nuevo", "create", "crear"],
    "close": ["cerrar", "dismiss"],
    "account": ["cuenta"],
    "address": ["direccion", "domicilio"],
    "order": ["pedido", "orden"],
    "user": ["usuario", "username", "usr"],
    "password": ["contrasena", "clave", "pwd", "passwd", "pass"],
    "email": ["correo", "mail"],
    "name": ["nombre"],
    "street": ["calle"],
    "city": ["ciudad"],
    "phone": ["telefono", "tel", "movil"],
    "first": ["primer", "primero", "given"],
    "last": ["ultimo", "apellido", "surname", "family"],
    "zip": ["postal", "postcode", "zipcode", "cp"],
    "billing": ["facturacion", "invoice", "factura"],
    "shipping": ["ship", "envio", "delivery", "entrega"],
}
_CANONICAL = {word: key for key, words in _SYNONYMS.items() for word in (key, *words)}
# Words that say what kind of element it is, or carry no identity at all.
_NEUTRAL = {
    "button", "btn", "boton", "link", "lnk", "enlace", "input", "field", "campo", "txt", "textbox",
    "textarea", "select", "dropdown", "combo", "combobox", "checkbox", "chk", "radio", "icon", "label",
    "lbl", "box", "old", "legacy", "deprecated", "tmp", "temp", "the", "los", "las", "del", "and", "for",
    "elem", "element", "elemento", "your", "tu", "mi", "my", "de", "el", "la", "en", "to", "of",
}
# Selector syntax that is not a word of the element: tags, attribute names, XPath functions.
_SELECTOR_NOISE = {
    "div", "span", "li", "ul", "ol", "tr", "td", "th", "table", "tbody", "form", "section", "header",
    "footer", "nav", "main", "img", "svg", "option", "body", "html", "contains", "text", "normalize",
    "space", "nth", "type", "has", "data", "testid", "test", "qa", "cy", "aria", "class", "id", "is",
    "of", "h1", "h2", "h3", "h4",
}
_SELECTOR_SYNTAX = re.compile(r"\[\s*@?[\w-]+\s*[~|^$*]?=|@[\w-]+\s*=|:[\w-]+|>>\s*nth=\d+")
_TRAILING_NUMBER = re.compile(r"([a-z]{3,})[_-]?(\d{1,2})(?![a-z0-9])")
_GENERATED_PREFIXES = {"ember", "ext", "gen", "react", "mat", "yui", "uid", "auto", "comp", "item"}


def refusal(action: str, element_name: str, failed_selector: str, live: Fingerprint,
            remembered: Fingerprint | None = None, floor: float = RESEMBLANCE_FLOOR) -> str | None:
    """Why the live element must not be used for the action, or None when it may."""
    return (_unfit(action, live)
            or _contradiction(wanted_words(element_name, failed_selector), live)
            or _unlike(remembered, live, floor))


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
    the selector's included, any of which shows that a candidate is about the same thing.
    """

    def __init__(self, names: list[str], hints: list[str], numbers: set[str]):
        self.names = list(dict.fromkeys(names))
        self.hints = list(dict.fromkeys(names + hints))
        self.numbers = numbers


def wanted_words(element_name: str, failed_selector: str) -> Words:
    """What sets the wanted element apart: its page-object name and the selector that failed."""
    selector = _SELECTOR_SYNTAX.sub(" ", failed_selector)
    from_selector = [w for w in _words(selector) if w not in _SELECTOR_NOISE]
    names = _words(element_name) or from_selector
    return Words(names, from_selector, _numbers(element_name) | _trailing_numbers(selector))


def _contradiction(wanted: Words, live: Fingerprint) -> str | None:
    names = [live.id, live.name, *live.test_ids.values()]
    texts = [live.aria_label, live.label, live.text, live.placeholder, live.title, live.alt, live.value]
    have = [w for text in names + texts for w in _words(text)]
    joined = {a + b for a, b in zip(have, have[1:])}  # "user name" also reads as "username"
    shared = [w for w in wanted.hints if any(_same(w, h) for h in (*have, *joined))]
    if not shared:
        return None  # nothing in common to compare: resemblance and fitness decide
    missing = [w for w in wanted.names if w not in shared]
    # A word the wanted element lacks contradicts it when it names something: a known word that
    # tells controls apart, or a word of the candidate's own id, name or test id ("now" in a
    # "Pay now" text does not).
    named_words = {w for text in names for w in _words(text)}
    extra = [h for h in have if len(h) >= 3 and (h in _SYNONYMS or h in named_words)
             and not any(_same(w, h) for w in wanted.hints)]
    if missing and extra:
        return f"its words contradict the wanted element: '{extra[0]}' where '{missing[0]}' was wanted"
    shown = {n for text in names + texts for n in _numbers(text)}
    # A number of the candidate's own counts when both its id (or name) and its visible texts
    # carry it ("street2", "Street line 2"); a number in an id alone is often a version.
    named = {n for text in names for n in _trailing_numbers(text)} & {n for t in texts for n in _numbers(t)}
    if wanted.numbers - shown:
        return f"the wanted element is number {min(wanted.numbers - shown)} and the candidate is not"
    if named - wanted.numbers:
        return f"the candidate is number {min(named - wanted.numbers)} and the wanted element is not"
    return None


def _same(wanted: str, found: str) -> bool:
    if wanted == found:
        return True
    shorter, longer = sorted((wanted, found), key=len)
    if len(shorter) >= 3 and longer.startswith(shorter):
        return True
    return len(shorter) >= 5 and fuzz.ratio(wanted, found) >= 85


def _words(text: str) -> list[str]:
    found = re.findall(r"[a-z]+", _fold(text))
    return [_CANONICAL.get(w, w) for w in found if len(w) >= 2 and w not in _NEUTRAL]


def _numbers(text: str) -> set[str]:
    """Small numbers that tell siblings apart: "street2", "line 2"; not generated ids ("input-37")."""
    return _trailing_numbers(text) | set(re.findall(r"(?<!\w)(\d{1,2})(?!\w)", _fold(text)))


def _trailing_numbers(text: str) -> set[str]:
    ignored = _NEUTRAL | _SELECTOR_NOISE | _GENERATED_PREFIXES
    return {number for word, number in _TRAILING_NUMBER.findall(_fold(text)) if word not in ignored}


def _fold(text: str) -> str:
    """Lower case without accents, camelCase split into words."""
    text = re.sub(r"([a-z0-9])([A-Z])", r"\1 \2", text or "")
    decomposed = unicodedata.normalize("NFKD", text)
    return "".join(ch for ch in decomposed if not unicodedata.combining(ch)).lower()


def _describe(live: Fingerprint) -> str:
    return f"<{live.tag}{' id=' + repr(live.id) if live.id else ''}>"
