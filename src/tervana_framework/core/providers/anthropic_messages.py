"""Anthropic's Claude through the anthropic library."""

from ._env import client_library, required

DEFAULT_MODEL = "claude-3-5-haiku-latest"


class AnthropicProvider:
    def __init__(self, model: str | None = None):
        (key,) = required("ANTHROPIC_API_KEY")
        self.model = model or DEFAULT_MODEL
        self._client = client_library("anthropic", "anthropic").Anthropic(api_key=key)

    def generate(self, prompt: str, temperature: float = 0.1) -> str:
        reply = self._client.messages.create(
            model=self.model, max_tokens=200, temperature=temperature,
            messages=[{"role": "user", "content": prompt}])
        return "".join(getattr(block, "text", "") for block in reply.content)
