"""Words: the tables and tokens with which the offline healer and the heal guard compare names,
selectors and page text.

Page objects are usually named in English while the pages under test may speak Spanish, so a
small bilingual synonym table maps both onto one canonical word. Both readers share it, so what
the healer takes for the same control the guard does too.
"""

import re
import unicodedata

# Multi-word phrases first, so "cerrar sesión" is read as logout and not as close + session.
_PHRASES = {
    "iniciar sesion": "login", "inicia sesion": "login", "log in": "login", "sign in": "login",
    "cerrar sesion": "logout", "log out": "logout", "sign out": "logout",
    "nombre de usuario": "user", "user name": "user", "crear cuenta": "register",
    "create account": "register", "sign up": "register", "create an account": "register",
    "e mail": "email", "correo electronico": "email", "olvide mi": "forgot",
    "first name": "name", "given name": "name", "last name": "lastname", "family name": "lastname",
    "place order": "submit order", "realizar pedido": "submit order", "confirmar pedido": "submit order",
    "post code": "zip", "postal code": "zip", "codigo postal": "zip", "zip code": "zip",
    "address line": "address", "add to": "add",
}

# One canonical word for the synonyms (English and Spanish) of the words that tell elements apart.
SYNONYMS = {
    "login": ["signin", "entrar", "ingresar", "acceder", "logon", "iniciar"],
    "logout": ["signout", "salir", "desconectar"],
    "user": ["username", "usuario", "usr", "uname"],
    "password": ["pass", "pwd", "passwd", "contrasena", "clave"],
    "email": ["mail", "correo"],
    "search": ["buscar", "busqueda", "busca", "query", "find", "lookup"],
    "submit": ["enviar", "send", "place"],
    "save": ["guardar", "grabar", "store"],
    "cancel": ["cancelar", "abort", "abortar", "anular"],
    "delete": ["remove", "eliminar", "borrar", "quitar", "del", "trash"],
    "edit": ["editar", "modificar", "change", "cambiar"],
    "add": ["agregar", "anadir", "insertar", "new", "nuevo", "create", "crear"],
    "name": ["nombre"],
    "first": ["primer", "primero", "given"],
    "lastname": ["apellido", "apellidos", "surname", "last", "ultimo", "family"],
    "phone": ["telefono", "tel", "movil", "celular", "mobile"],
    "zip": ["postcode", "postal", "cp", "zipcode"],
    "billing": ["facturacion", "invoice", "factura"],
    "shipping": ["ship", "envio", "delivery", "entrega"],
    "account": ["cuenta"],
    "address": ["direccion", "domicilio", "street", "calle", "addr", "linea", "line"],
    "city": ["ciudad"],
    "country": ["pais"],
    "message": ["mensaje", "msg"],
    "welcome": ["bienvenido", "bienvenida", "bienvenidos"],
    "close": ["cerrar", "dismiss"],
    "next": ["siguiente", "continue", "continuar", "proceed", "forward"],
    "back": ["volver", "atras", "anterior", "regresar", "previous", "prev"],
    "confirm": ["confirmar", "accept", "aceptar", "ok", "yes"],
    "cart": ["carrito", "cesta", "basket"],
    "buy": ["comprar", "checkout", "pagar"],
    "register": ["signup", "registro", "registrarse", "registrar", "registrate"],
    "remember": ["recordar", "recuerdame", "recordarme"],
    "terms": ["terminos", "condiciones"],
    "quantity": ["cantidad", "qty"],
    "price": ["precio"],
    "title": ["titulo"],
    "description": ["descripcion"],
    "date": ["fecha"],
    "comment": ["comentario", "comentarios"],
    "home": ["inicio"],
    "profile": ["perfil"],
    "settings": ["configuracion", "ajustes", "preferencias"],
    "language": ["idioma"],
    "forgot": ["olvide", "olvido", "olvidaste", "olvidado", "olvidada", "recuperar", "reset", "restablecer"],
    "filter": ["filtrar", "filtro"],
    "upload": ["subir"],
    "download": ["descargar"],
    "notification": ["notificacion", "aviso"],
    "total": ["importe"],
    "product": ["producto", "articulo"],
    "order": ["pedido", "orden"],
    "help": ["ayuda"],
}
CANONICAL = {word: key for key, words in SYNONYMS.items() for word in [key, *words]}

# Words that describe where or how an element is shown rather than which one it is: they add to
# a score when found, but a candidate without them is not ruled out.
SOFT_WORDS = {"main", "primary", "secondary", "top", "bottom", "left", "right", "header", "footer",
              "icon", "label", "text", "value", "page", "form", "container", "wrapper", "area",
              "box", "section", "panel", "modal", "dialog", "item", "menu", "nav", "bar", "toolbar",
              "action", "cta", "js", "qa", "app", "el", "ctrl", "control", "principal", "pagina",
              "formulario", "seccion", "this", "my", "mi", "to", "on", "in", "at", "with", "con",
              "para", "por", "al", "message", "banner", "heading", "alert", "toggle", "trigger",
              "opener", "wrap", "holder", "sidebar", "aside", "lateral"}

# Words in an element name that say what kind of element it is rather than which one.
KIND_WORDS = {
    "button": "click", "btn": "click", "boton": "click", "link": "link", "lnk": "link",
    "enlace": "link", "input": "fill", "field": "fill", "campo": "fill", "txt": "fill",
    "textbox": "fill", "textarea": "fill", "select": "select", "dropdown": "select",
    "combo": "select", "combobox": "select", "checkbox": "check", "chk": "check",
    "radio": "check",
}

# Words that carry no identity at all: versions, markers of an outdated name, filler.
NOISE_WORDS = {"old", "new", "legacy", "deprecated", "v", "tmp", "the", "el", "la", "los",
               "las", "de", "a", "en", "y", "to", "of", "and", "for", "un", "me", "your",
               "you", "tu", "su", "al", "is", "it", "or", "o",
               "una", "mi", "my", "id", "elem", "element", "elemento"}
# "del" is no noise word: it abbreviates delete. "new" is one, though the guard reads it as add.

# The guard's words without identity: kinds of element and filler, dropped before it compares.
NEUTRAL_WORDS = {
    "button", "btn", "boton", "link", "lnk", "enlace", "input", "field", "campo", "txt", "textbox",
    "textarea", "select", "dropdown", "combo", "combobox", "checkbox", "chk", "radio", "icon", "label",
    "lbl", "box", "old", "legacy", "deprecated", "tmp", "temp", "the", "los", "las", "del", "and", "for",
    "elem", "element", "elemento", "your", "tu", "mi", "my", "de", "el", "la", "en", "to", "of",
    # rows and list indexes: where an element is in a list, not which element it is
    "row", "rows", "fila", "filas", "odd", "even", "impar", "par", "index", "idx", "pk", "nth",
}
# Numbers written out in a name (page_two_link) are the digits the page shows.
NUMBER_WORDS = {"one": "1", "two": "2", "three": "3", "four": "4", "five": "5", "six": "6", "seven": "7",
                "eight": "8", "nine": "9", "ten": "10", "uno": "1", "dos": "2", "tres": "3", "cuatro": "4",
                "cinco": "5", "seis": "6", "siete": "7", "ocho": "8", "nueve": "9", "diez": "10"}
# Words of a page-object name that say the element is one of repeating rows or cards, and where
# among them it is (first_row_checkbox): a place in the list, not a word the element shows.
ROW_WORDS = {"row", "fila", "card", "tarjeta", "entry", "record", "registro"}
POSITION_WORDS = {"first": 0, "primer": 0, "primero": 0, "primera": 0, "second": 1, "segundo": 1, "segunda": 1,
                  "third": 2, "tercer": 2, "tercero": 2, "tercera": 2, "last": -1, "ultimo": -1, "ultima": -1}
# Words naming a numbered part of one thing (address line 2, step 3): a number after them,
# even written apart, tells siblings apart. After any other word (user-row-7, delete-9,
# form-0-name) a separated number is a list index or a generated id.
PART_WORDS = {"line", "linea", "address", "addr", "direccion", "street", "calle", "phone", "telefono",
              "tel", "step", "paso", "option", "opcion", "level", "nivel", "part", "parte", "field", "campo"}
# Selector syntax that is not a word of the element: tags, attribute names, XPath functions.
SELECTOR_NOISE = {
    "div", "span", "li", "ul", "ol", "tr", "td", "th", "table", "tbody", "form", "section", "header",
    "footer", "nav", "main", "img", "svg", "option", "body", "html", "contains", "text", "normalize",
    "space", "nth", "type", "has", "data", "testid", "test", "qa", "cy", "aria", "class", "id", "is",
    "of", "h1", "h2", "h3", "h4",
}


def fold(text: str | None) -> str:
    """Lower case without accents; camelCase split into words."""
    text = re.sub(r"([a-z0-9])([A-Z])", r"\1 \2", text or "")
    decomposed = unicodedata.normalize("NFKD", text)
    return "".join(ch for ch in decomposed if not unicodedata.combining(ch)).lower()


def words(text: str) -> list[str]:
    """Canonical words of a text, in order, without kind or noise words."""
    return [word for word in all_words(text) if word not in KIND_WORDS and word not in NOISE_WORDS]


def all_words(text: str) -> list[str]:
    # Digits are words of their own: street2 is street and 2, row 1042 is 1042.
    folded = " ".join(re.findall(r"[a-z]+|[0-9]+", fold(text)))
    for phrase, replacement in _PHRASES.items():
        folded = re.sub(rf"\b{phrase}\b", replacement, folded)
    # A noise word stays as it is, for `words` to drop, even where the guard gives it a meaning.
    return [word if word in NOISE_WORDS else _canonical(word) for word in folded.split()]


def _canonical(word: str) -> str:
    if word in CANONICAL:
        return CANONICAL[word]
    for ending in ("es", "s"):  # plurals: orders, pedidos, direcciones
        stem = word[:-len(ending)]
        # "news" is no plural of "new"
        if word.endswith(ending) and len(stem) >= 3 and stem in CANONICAL and stem not in NOISE_WORDS:
            return CANONICAL[stem]
    return word


def kind_hints(text: str) -> set[str]:
    return {KIND_WORDS[word] for word in re.findall(r"[a-z]+", fold(text)) if word in KIND_WORDS}


def word_match(wanted: str, found: str) -> float:
    """1 for the same word, 0.6 when one starts the other (pass / passcode), else 0."""
    if wanted == found:
        return 1.0
    shorter, longer = sorted((wanted, found), key=len)
    if len(shorter) >= 4 and longer.startswith(shorter):
        return 0.6
    return 0.0


_QUOTED = re.compile(r"\"([^\"]+)\"|“([^”]+)”|«([^»]+)»|(?<!\w)'([^']+)'(?!\w)")


def quoted_texts(step_text: str) -> list[str]:
    """The texts a step quotes ("Ana", 'Blue mug', “Guardar”), as written: the element's own text
    or its row's, more often than not."""
    return [next(group for group in match.groups() if group) for match in _QUOTED.finditer(step_text or "")
            if any(match.groups())]
