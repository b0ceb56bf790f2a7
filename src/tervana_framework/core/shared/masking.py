"""Secrets kept out of what the framework shows: the password of an address's user:password@
part, and known secret values anywhere in a text (a log record, an error message)."""

import base64
from urllib.parse import unquote

MASK = "***"
# Shorter values are not masked: hiding every "a" of a message would garble it and protect nothing.
SHORTEST_SECRET = 3


def masked_url(address: str) -> str:
    """`address` with the password of its user:password@ part as '***'; the user name stays."""
    head, user, password, tail = _split_credentials(address)
    return f"{head}{user}:{MASK}@{tail}" if password else address


def url_secrets(address: str | None) -> list[str]:
    """The password of `address`, in each form a text may show it: as written, decoded, inside
    the Basic authorization header a client makes of it, and each piece after an '@' in it: a
    client that ends the user part at the first '@' names the rest as its host."""
    _, user, password, _ = _split_credentials(address or "")
    if not password:
        return []
    plain = unquote(password)
    basic = base64.b64encode(f"{unquote(user)}:{plain}".encode()).decode()
    return [password, plain, basic, *password.split("@")[1:]]


def masked_text(text: str, secrets) -> str:
    """`text` with each of `secrets` as '***', longest first so that a secret holding another
    is masked whole."""
    for secret in sorted({s for s in secrets if len(s or "") >= SHORTEST_SECRET}, key=len, reverse=True):
        text = text.replace(secret, MASK)
    return text


def _split_credentials(address: str) -> tuple[str, str, str, str]:
    """('scheme://', user, password, 'host...rest'); a text without '://' is host[:port][/path].

    The user part runs to the last '@' before the first '/', so a password with '@', ':', '?'
    or percent escapes is taken whole, whichever '@' a client takes for its end."""
    scheme, separator, rest = address.partition("://")
    if not separator:
        scheme, rest = "", address
    authority, slash, path = rest.partition("/")
    credentials, _, host = authority.rpartition("@")
    user, _, password = credentials.partition(":")
    return scheme + separator, user, password, host + slash + path
