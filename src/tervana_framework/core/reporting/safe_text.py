"""Values from a run or a merged report made safe for the page, by where they go.

Anything in a report may come from outside: a page, an AI reply, a hand-edited JSON file.
`text` and `attribute` escape HTML and show invisible characters (control characters,
text-direction overrides, unpaired surrogates) as visible escapes such as \\x1b or \\u202e, so
nothing hides or reorders what the page says. `link` gives an href only for a relative path of a
file inside the report's folder; anything else (a scheme, an absolute path, `..`) is no link.
"""

import re
from html import escape
from pathlib import PurePosixPath, PureWindowsPath
from urllib.parse import quote

# C0 and C1 controls, the marks and overrides that change the direction of text, the line and
# paragraph separators, the byte-order mark, and unpaired surrogates (a JSON file may hold them).
_INVISIBLE = re.compile("[\x00-\x08\x0b-\x1f\x7f-\x9f\u061c\u200e\u200f\u2028-\u202e\u2066-\u2069"
                        "\ufeff\ud800-\udfff]")
_ANY_CONTROL = re.compile("[\x00-\x1f\x7f-\x9f]")


def visible(value) -> str:
    """The value as text with every invisible character written as an escape (tabs and line
    breaks stay)."""
    return _INVISIBLE.sub(_escaped, "" if value is None else str(value))


def one_line(value, limit: int = 300) -> str:
    """For a console line: every control character escaped, line breaks too, and a long value cut."""
    shown = visible(value).replace("\t", "\\t").replace("\n", "\\n")
    return shown if len(shown) <= limit else f"{shown[:limit]}... ({len(shown) - limit} more characters)"


def text(value) -> str:
    """For element content."""
    return escape(visible(value), quote=False)


def attribute(value) -> str:
    """For a quoted attribute value."""
    return escape(visible(value), quote=True)


def link(path) -> str | None:
    """The href for a file of the report folder, or None when `path` is not one."""
    if not isinstance(path, str) or not path or path != path.strip() or _ANY_CONTROL.search(path):
        return None
    if "\\" in path or ":" in path or path.startswith("/") or PureWindowsPath(path).anchor:
        return None  # an absolute path, a drive, or a scheme such as javascript:
    parts = PurePosixPath(path).parts
    if not parts or ".." in parts:
        return None
    return escape(quote(path, safe="/"), quote=True)


def _escaped(match: re.Match) -> str:
    code = ord(match.group())
    return f"\\x{code:02x}" if code < 0x100 else f"\\u{code:04x}"
