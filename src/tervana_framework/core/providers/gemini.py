"""Google Gemini through the google-genai library.

GOOGLE_GEMINI_BASE_URL points the client at a gateway or proxy.
"""

import re

from ._env import base_url, call_settings, client_library, model_name, required, url_secrets
from ._failures import MalformedReply, body_message, from_exception, from_status, permanent, short
from ._service import MAX_OUTPUT_TOKENS, Reply, ServiceProvider

DEFAULT_MODEL = "gemini-3.8-flash"
_RETRY_DELAY = re.compile(r"^\s*(\d+(?:\.\d+)?)s\s*$")


class GeminiProvider(ServiceProvider):
    name = "gemini"

    def __init__(self, model: str | None = None):
        (key,) = required("GEMINI_API_KEY")
        genai = client_library("google.genai", "google-genai")
        self._types, self._errors = genai.types, genai.errors
        url = base_url("GOOGLE_GEMINI_BASE_URL")
        settings = call_settings()
        super().__init__(model_name(model, "GEMINI_MODEL", DEFAULT_MODEL), [key, *url_secrets(url)], settings)
        options = self._types.HttpOptions(base_url=url, timeout=_milliseconds(settings.timeout_s),
                                          retry_options=self._types.HttpRetryOptions(attempts=1),
                                          client_args={"event_hooks": {"response": [self._saw_response]}})
        self._client = self._build_client(lambda: genai.Client(api_key=key, vertexai=False, http_options=options))

    def _send(self, prompt: str, temperature: float, timeout_s: float) -> Reply:
        config = self._types.GenerateContentConfig(
            temperature=temperature, max_output_tokens=MAX_OUTPUT_TOKENS,
            http_options=self._types.HttpOptions(timeout=_milliseconds(timeout_s)))
        response = self._client.models.generate_content(model=self.model, contents=prompt, config=config)
        if not hasattr(response, "candidates"):
            raise MalformedReply(short(f"not a generateContent reply: {response!r}"))
        return _reply(response)

    def _failure_of(self, error):
        if not isinstance(error, self._errors.APIError):
            return from_exception(error)
        body = error.details
        failure = from_status(error, error.code, body_message(body) or error.message or "",
                              getattr(error.response, "headers", None))
        if failure.retry_after is None and _retry_delay(body) is not None:
            failure = from_status(error, error.code, failure.message, {"retry-after": str(_retry_delay(body))})
        # Gemini answers a refused key with 400 INVALID_ARGUMENT and the reason API_KEY_INVALID.
        if error.code == 400 and "API_KEY_INVALID" in repr(body):
            failure = permanent(failure)
        return failure


def _reply(response) -> Reply:
    usage = response.usage_metadata
    tokens = {"input_tokens": getattr(usage, "prompt_token_count", None) or 0,
              "output_tokens": (getattr(usage, "candidates_token_count", None) or 0)
              + (getattr(usage, "thoughts_token_count", None) or 0)}
    feedback = response.prompt_feedback
    if feedback is not None and feedback.block_reason:
        why = feedback.block_reason_message or ""
        return Reply("", empty_reason=short(f"prompt blocked: {_name(feedback.block_reason)} {why}".strip()), **tokens)
    if not response.candidates:
        return Reply("", empty_reason="no candidates in the reply", **tokens)
    candidate = response.candidates[0]
    parts = candidate.content.parts if candidate.content and candidate.content.parts else []
    text = "".join(part.text for part in parts if part.text and not part.thought)
    return Reply(text, empty_reason=f"finish_reason={_name(candidate.finish_reason)}", **tokens)


def _retry_delay(body) -> float | None:
    """The RetryInfo delay ("20s") Gemini puts in the details of a 429."""
    details = body.get("error", {}).get("details", []) if isinstance(body, dict) else []
    for detail in details if isinstance(details, list) else []:
        match = _RETRY_DELAY.match(str(detail.get("retryDelay", ""))) if isinstance(detail, dict) else None
        if match:
            return float(match.group(1))
    return None


def _name(value) -> str:
    return getattr(value, "value", None) or str(value)


def _milliseconds(seconds: float) -> int:
    return max(int(seconds * 1000), 1)
