"""What every cloud or server adapter shares: one time budget per healing, retries with backoff,
a stop after a permanent failure, token counts, and messages that never show a key.

AI_TIMEOUT_S is a deadline for the whole call, the reply's body included (core.shared.call_deadline). A reply
is outside input: one longer than any selector is no suggestion, and invisible characters
(control characters, text-direction overrides) are taken out before anything prints it.

An adapter says how to send one request (`_send`) and how to read its client's errors
(`_failure_of`); `generate` does the rest, the same way for every service.
"""

import logging
import re
import time
from dataclasses import dataclass

from ..shared.call_deadline import within
from ._env import CallSettings
from ._failures import Failure, from_exception, with_status
from ._log_masking import mask_in_logs, masked
from ._service_state import ServiceState

logger = logging.getLogger("tervana_framework.core.providers")

# A selector is a few dozen tokens; the rest is room for models that think before answering.
MAX_OUTPUT_TOKENS = 2048
# Far longer than any selector; a longer reply is not one, and is never echoed or sent back.
MAX_REPLY_CHARS = 2000
_INVISIBLE = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f\u061c\u200e\u200f\u2028-\u202e"
                        "\u2066-\u2069\ufeff]")
_FIRST_BACKOFF_S = 0.5


@dataclass
class Usage:
    """Tokens the service counted, summed over the run; `requests` counts requests sent,
    answered or not."""

    input_tokens: int = 0
    output_tokens: int = 0
    requests: int = 0


@dataclass(frozen=True)
class Reply:
    text: str
    input_tokens: int = 0
    output_tokens: int = 0
    empty_reason: str = ""  # why a reply has no text: a block, a refusal, a finish reason


class ServiceError(RuntimeError):
    """A request failed; the text names the service, the error type, the HTTP status and the
    service's own message."""

    def __init__(self, text: str, failure: Failure):
        super().__init__(text)
        self.failure = failure


class ServiceProvider:
    name = "service"

    def __init__(self, model: str, secrets: list[str], settings: CallSettings):
        self.model = model
        self.usage = Usage()
        self._settings = settings
        self._stopped = ""  # set by a permanent failure: the service is not asked again
        self.state = ServiceState()
        self._last_status: int | None = None  # of the current request's response, once it came
        mask_in_logs(*secrets)  # masked from then on in every log record and every message here

    def __bool__(self) -> bool:
        # The manager treats a provider that tests false as no provider at all.
        return not self._stopped

    def generate(self, prompt: str, temperature: float = 0.1) -> str:
        if self._stopped:
            logger.debug(f"{self.name}: not asked, it failed for good earlier in this run")
            return ""
        try:
            reply = self._with_retries(lambda timeout: self._send(prompt, temperature, timeout))
        except ServiceError as error:
            if not error.failure.permanent:
                raise
            self._stopped = self.state.stopped = str(error)
            logger.warning(f"{error}; {self.name} is not asked again in this run")
            return ""
        self._count(reply)
        text = _INVISIBLE.sub("", reply.text)
        if not text.strip():
            logger.warning(f"{self.name}: the reply has no text ({masked(reply.empty_reason) or 'empty'}); "
                           f"no suggestion")
            return ""
        if len(text) > MAX_REPLY_CHARS:
            self.state.long_replies += 1
            logger.warning(f"{self.name}: the reply is {len(text)} characters long, longer than any selector "
                           f"could be; no suggestion")
            return ""
        return text

    def close(self) -> None:
        client = getattr(self, "_client", None)
        if client is not None and hasattr(client, "close"):
            client.close()

    # What an adapter provides.
    def _send(self, prompt: str, temperature: float, timeout_s: float) -> Reply:
        raise NotImplementedError

    def _failure_of(self, error: Exception) -> Failure:
        return from_exception(error)

    # Shared mechanics.
    def _build_client(self, make):
        """The client, or a ValueError that says why it could not be made."""
        try:
            return make()
        except ImportError:
            raise
        except Exception as error:
            raise ValueError(masked(f"{self.name}: the client could not be set up: "
                                    f"{type(error).__name__}: {error}")) from None

    def _with_retries(self, send):
        """`send(seconds_left)`, repeated on transient failures within AI_TIMEOUT_S in total."""
        settings = self._settings
        deadline = time.monotonic() + settings.timeout_s
        attempt = 0
        while True:
            attempt += 1
            seconds = max(deadline - time.monotonic(), 0.001)
            self.usage.requests += 1
            self._last_status = None
            try:
                return within(seconds, lambda: send(seconds), self.name)
            except Exception as error:
                failure = self._failure_of(error)
            if failure.status is None and self._last_status is not None:
                failure = with_status(failure, self._last_status)
            self.state.failure(failure, masked(failure.text(self.name)))
            if not failure.transient:
                raise self._error(failure, attempt)
            if time.monotonic() >= deadline:
                raise self._error(failure, attempt, f"AI_TIMEOUT_S={settings.timeout_s:g} used up")
            if attempt > settings.max_retries:
                raise self._error(failure, attempt, "no retries left")
            delay = failure.retry_after if failure.retry_after is not None else _FIRST_BACKOFF_S * 2 ** (attempt - 1)
            if time.monotonic() + delay >= deadline:
                raise self._error(failure, attempt, f"no time left within AI_TIMEOUT_S={settings.timeout_s:g} to retry")
            logger.info(masked(f"{failure.text(self.name)}; retry {attempt} of {settings.max_retries} "
                               f"in {delay:.1f} s"))
            time.sleep(delay)

    def _saw_response(self, response) -> None:
        """An httpx response hook: the status, for an error raised while its body is read."""
        self._last_status = response.status_code

    def _error(self, failure: Failure, attempts: int, note: str = "") -> ServiceError:
        notes = [f"after {attempts} attempts"] if attempts > 1 else []
        notes += [note] if note else []
        suffix = f" ({', '.join(notes)})" if notes else ""
        return ServiceError(masked(failure.text(self.name) + suffix), failure)

    def _count(self, reply: Reply) -> None:
        usage = self.usage
        usage.input_tokens += reply.input_tokens
        usage.output_tokens += reply.output_tokens
        logger.debug(f"{self.name}: {self.model} used {reply.input_tokens} input and {reply.output_tokens} "
                     f"output tokens; run total {usage.input_tokens} + {usage.output_tokens} "
                     f"in {usage.requests} requests")
