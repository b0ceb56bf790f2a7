"""How a failed request to an AI service is described and judged: retry it, give up for now, or
stop asking the service for the rest of the run."""

import email.utils
import json
import time
from dataclasses import dataclass, replace

# Worth another try: time-outs and conflicts on the server, rate limits, server errors.
_TRANSIENT_STATUS = frozenset({408, 409, 429})
# No later request can succeed: a refused key, no permission, an unknown model or deployment.
_PERMANENT_STATUS = frozenset({401, 403, 404})
_MESSAGE_LIMIT = 300


class MalformedReply(Exception):
    """The service answered, but not with the document its API promises."""


@dataclass(frozen=True)
class Failure:
    kind: str  # the exception's type name
    message: str
    status: int | None = None
    retry_after: float | None = None  # seconds the service asked us to wait
    transient: bool = False
    permanent: bool = False

    def text(self, provider: str) -> str:
        status = f", HTTP {self.status}" if self.status is not None else ""
        return f"{provider}: {self.kind}{status}: {self.message}"


def from_status(error: BaseException, status: int, message: str, headers=None) -> Failure:
    """A failure the service reported with an HTTP status."""
    return Failure(kind=type(error).__name__, message=short(message) or f"HTTP {status}", status=status,
                   retry_after=retry_after(headers) if headers is not None else None,
                   transient=status in _TRANSIENT_STATUS or status >= 500,
                   permanent=status in _PERMANENT_STATUS)


def with_status(failure: Failure, status: int) -> Failure:
    """A failure that came with a response (a body that would not decode, say), judged by its status too."""
    return replace(failure, status=status,
                   transient=failure.transient or status in _TRANSIENT_STATUS or status >= 500,
                   permanent=failure.permanent or status in _PERMANENT_STATUS)


def from_exception(error: BaseException) -> Failure:
    """Any other failure: connection problems and time-outs are transient, the rest is not."""
    message = short(str(error))
    if isinstance(error, json.JSONDecodeError):
        message = f"the reply is not valid JSON: {message}"
    cause = error.__cause__
    if cause is not None and str(cause) not in message:
        cause_text = short(f"{type(cause).__name__}: {cause}")
        message = f"{message} ({cause_text})" if message else cause_text
    return Failure(kind=type(error).__name__, message=message or "no detail given",
                   transient=_is_transport_error(error))


def permanent(failure: Failure) -> Failure:
    return replace(failure, permanent=True, transient=False)


def body_message(body) -> str:
    """The human-readable message of an error document ({"error": {"message": ...}} and its kin)."""
    if isinstance(body, dict):
        for key in ("error", "message", "detail"):
            if key in body:
                found = body_message(body[key])
                if found:
                    return found
        return ""
    if isinstance(body, (bytes, bytearray)):
        body = body.decode("utf-8", "replace")
    return body.strip() if isinstance(body, str) else ""


def retry_after(headers) -> float | None:
    """Seconds to wait from Retry-After (seconds or an HTTP date) or retry-after-ms."""
    milliseconds = headers.get("retry-after-ms")
    if milliseconds:
        try:
            return max(float(milliseconds) / 1000, 0.0)
        except ValueError:
            pass
    text = (headers.get("retry-after") or "").strip()
    if not text:
        return None
    try:
        return max(float(text), 0.0)
    except ValueError:
        pass
    try:
        when = email.utils.parsedate_to_datetime(text)
    except (TypeError, ValueError):
        return None
    return max(when.timestamp() - time.time(), 0.0)


def short(text: str) -> str:
    text = " ".join(str(text).split())
    return text if len(text) <= _MESSAGE_LIMIT else text[:_MESSAGE_LIMIT - 3] + "..."


def _is_transport_error(error: BaseException) -> bool:
    """Connection refused or reset, DNS, time-outs: from the standard library or an HTTP client."""
    if isinstance(error, (ConnectionError, TimeoutError)):
        return True
    for cls in type(error).__mro__:
        if cls.__name__ in ("TransportError", "APIConnectionError", "URLError"):
            return True
    return False
