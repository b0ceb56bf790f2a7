"""The service adapters' settings, as core.shared.settings reads them: keys, models, base URLs, and
the checks of their forms (time-out and retries are core.shared.settings' `ai_call_settings`).

Every problem is a ValueError that names the variable, so the healing manager can report it in
one warning and go on without a provider. Values are never echoed when they could hold a secret.
"""

import importlib
from urllib.parse import urlsplit, urlunsplit

from ..shared.masking import masked_url, url_secrets
from ..shared.settings import CallSettings, service_text
from ..shared.settings import ai_call_settings as call_settings

__all__ = ["CallSettings", "base_url", "call_settings", "checked_url", "client_library", "model_name", "service_text",
           "ollama_host", "required", "url_secrets"]


def required(*names: str) -> list[str]:
    """Values of the named variables; ValueError naming every one that is missing."""
    values = [service_text(name) for name in names]
    missing = [name for name, value in zip(names, values) if not value]
    if missing:
        raise ValueError(f"Set {' and '.join(missing)} in the environment or .env to use this AI provider")
    return values


def model_name(model: str | None, variable: str, default: str) -> str:
    """The model asked for by the manager, else the service's own variable, else the default."""
    return (model or "").strip() or service_text(variable) or default


def client_library(module: str, package: str):
    """Import a client library only when its provider is chosen."""
    try:
        return importlib.import_module(module)
    except ImportError as error:
        raise ImportError(f"This AI provider needs the '{package}' package: "
                          f"pip install {package} (or the framework's matching extra)") from error


def base_url(variable: str, default: str | None = None) -> str | None:
    """The service URL from `variable` (or `default`), checked to be http(s)://host[:port][/path]."""
    text = service_text(variable)
    if not text:
        return default
    return checked_url(variable, text)


def checked_url(variable: str, text: str) -> str:
    problem = _url_problem(text)
    if problem:
        raise ValueError(f"{variable} is not a usable URL ({problem}): '{masked_url(text)}'; "
                         f"expected http(s)://host[:port][/path]")
    return text.rstrip("/")


def ollama_host(variable: str = "OLLAMA_HOST") -> str:
    """Ollama's own forms: host, host:port, :port, or a full URL; 127.0.0.1:11434 when unset.

    A bare host gets port 11434; a URL with a scheme but no port keeps the scheme's own port.
    """
    text = service_text(variable)
    scheme, separator, rest = text.partition("://")
    if not separator:
        scheme, rest, port = "http", text, 11434
    else:
        port = 443 if scheme.lower() == "https" else 80
    problem = _url_problem(f"{scheme}://{rest or '127.0.0.1'}", host_required=False)
    if problem:
        raise ValueError(f"{variable} is not a usable Ollama address ({problem}): '{masked_url(text)}'; "
                         f"expected host, host:port or http(s)://host[:port]")
    parts = urlsplit(f"{scheme}://{rest}")
    host = parts.hostname or "127.0.0.1"
    if ":" in host:
        host = f"[{host}]"
    return urlunsplit((scheme.lower(), f"{host}:{parts.port or port}", parts.path.rstrip("/"), "", ""))


def _url_problem(text: str, host_required: bool = True) -> str:
    if any(c.isspace() for c in text):
        return "it contains white space"
    # urllib's own messages are not shown: they may quote a piece of a password ('[pw]', 'u:pw?x@').
    try:
        parts = urlsplit(text)
    except ValueError:
        return "its host cannot be read"
    try:
        parts.port  # noqa: B018 - raises ValueError for a port that is not a number in 0-65535
    except ValueError:
        return "the port is not a number from 0 to 65535"
    if parts.scheme.lower() not in ("http", "https"):
        return "the scheme must be http or https"
    if host_required and not parts.hostname:
        return "no host name"
    if parts.query or parts.fragment:
        return "it has a query or fragment"
    return ""
