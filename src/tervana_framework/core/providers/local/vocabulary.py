"""Words: splitting names, selectors and page text into comparable tokens.

Page objects are usually named in English while the pages under test may speak Spanish, so a
small bilingual synonym table maps both onto one canonical word.
"""

import re
import unicodedata

# Multi-word phrases first, so "cerrar sesión" is read as logout and not as close + session.
_PHRASES = {
    "iniciar sesion": "login", "inicia sesion": "login", "log in": "login", "sign in": "login",
    "cerrar sesion": "logout", "log out": "logout", "sign out": "logout",
    "nombre de usuario": "user", "crear cuenta": "register", "sign up": "register",
    "e mail": "email", "correo electronico": "email", "olvide mi": "forgot",
}

_SYNONYMS = {
    "login": ["signin", "entrar", "ingresar", "acceder", "logon", "iniciar"],
    "logout": ["signout", "salir", "desconectar"],
    "user": ["username", "usuario", "usr", "uname"],
    "password": ["pass", "pwd", "passwd", "contrasena", "clave"],
    "email": ["mail", "correo"],
    "search": ["buscar", "busqueda", "busca", "query"],
    "submit": ["enviar"],
    "save": ["guardar", "grabar"],
    "cancel": ["cancelar"],
    "delete": ["remove", "eliminar", "borrar", "quitar"],
    "edit": ["editar", "modificar"],
    "add": ["agregar", "anadir", "insertar"],
    "name": ["nombre"],
    "lastname": ["apellido", "apellidos", "surname"],
    "phone": ["telefono", "tel", "movil", "celular"],
    "address": ["direccion", "domicilio"],
    "city": ["ciudad"],
    "country": ["pais"],
    "message": ["mensaje", "msg"],
    "welcome": ["bienvenido", "bienvenida", "bienvenidos"],
    "close": ["cerrar"],
    "next": ["siguiente"],
    "back": ["volver", "atras", "anterior", "regresar"],
    "continue": ["continuar"],
    "accept": ["aceptar"],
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
    "forgot": ["olvide", "olvido", "recuperar"],
    "filter": ["filtrar", "filtro"],
    "upload": ["subir"],
    "download": ["descargar"],
    "confirm": ["confirmar"],
    "notification": ["notificacion", "aviso"],
    "total": ["importe"],
    "product": ["producto", "articulo"],
    "order": ["pedido"],
    "help": ["ayuda"],
}
_CANONICAL = {word: key for key, words in _SYNONYMS.items() for word in [key, *words]}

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
               "las", "de", "del", "a", "en", "y", "to", "of", "and", "for", "un",
               "una", "mi", "my", "id", "elem", "element", "elemento"}


def fold(text: str) -> str:
    """Lower case without accents; camelCase split into words."""
    text = re.sub(r"([a-z0-9])([A-Z])", r"\1 \2", text)
    decomposed = unicodedata.normalize("NFKD", text)
    return "".join(ch for ch in decomposed if not unicodedata.combining(ch)).lower()


def words(text: str) -> list[str]:
    """Canonical words of a text, in order, without kind, noise or number words."""
    return [word for word in all_words(text) if word not in KIND_WORDS and word not in NOISE_WORDS]


def all_words(text: str) -> list[str]:
    folded = " ".join(re.findall(r"[a-z]+", fold(text)))
    for phrase, replacement in _PHRASES.items():
        folded = re.sub(rf"\b{phrase}\b", replacement, folded)
    return [_CANONICAL.get(word, word) for word in folded.split()]


def kind_hints(text: str) -> set[str]:
    return {KIND_WORDS[word] for word in re.findall(r"[a-z]+", fold(text)) if word in KIND_WORDS}


def word_match(wanted: str, found: str) -> float:
    """1 for the same word, 0.6 when one starts the other (user / username), else 0."""
    if wanted == found:
        return 1.0
    shorter, longer = sorted((wanted, found), key=len)
    if len(shorter) >= 3 and longer.startswith(shorter):
        return 0.6
    return 0.0
