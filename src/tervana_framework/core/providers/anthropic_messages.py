"""Anthropic's Claude through the anthropic library.

The current Messages API takes no sampling parameters, so the temperature the manager passes is
not sent. ANTHROPIC_BASE_URL points the client at a gateway or proxy.
"""

from ._failures import MalformedReply, short
from ._service import MAX_OUTPUT_TOKENS, Reply
from ._typed_sdk import TypedSdkProvider

DEFAULT_MODEL = "claude-haiku-5-5"


class AnthropicProvider(TypedSdkProvider):
    name = "anthropic"
    key_variable, url_variable, model_variable = "ANTHROPIC_API_KEY", "ANTHROPIC_BASE_URL", "ANTHROPIC_MODEL"
    default_model, library, client_class = DEFAULT_MODEL, "anthropic", "Anthropic"

    def _send(self, prompt: str, temperature: float, timeout_s: float) -> Reply:
        message = self._client.messages.create(
            model=self.model, max_tokens=MAX_OUTPUT_TOKENS, timeout=timeout_s,
            messages=[{"role": "user", "content": prompt}])
        if not hasattr(message, "content"):
            raise MalformedReply(short(f"not a message: {message!r}"))
        text = "".join(block.text for block in message.content or [] if getattr(block, "type", "") == "text")
        usage = message.usage
        return Reply(text, input_tokens=getattr(usage, "input_tokens", 0) or 0,
                     output_tokens=getattr(usage, "output_tokens", 0) or 0,
                     empty_reason=_why_empty(message))


def _why_empty(message) -> str:
    reason = f"stop_reason={message.stop_reason}"
    details = getattr(message, "stop_details", None)
    explanation = getattr(details, "explanation", None) or getattr(details, "category", None)
    return short(f"{reason}: {explanation}") if explanation else reason
