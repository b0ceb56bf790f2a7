"""OpenAI and Azure OpenAI chat completions through the openai library."""

import os

from ._env import client_library, required

DEFAULT_MODEL = "gpt-4o-mini"


class OpenAIProvider:
    def __init__(self, model: str | None = None):
        (key,) = required("OPENAI_API_KEY")
        self.model = model or os.getenv("OPENAI_MODEL") or DEFAULT_MODEL
        self._client = client_library("openai", "openai").OpenAI(api_key=key)

    def generate(self, prompt: str, temperature: float = 0.1) -> str:
        reply = self._client.chat.completions.create(
            model=self.model, temperature=temperature,
            messages=[{"role": "user", "content": prompt}])
        return reply.choices[0].message.content or ""


class AzureOpenAIProvider(OpenAIProvider):
    def __init__(self, model: str | None = None):
        key, endpoint = required("AZURE_OPENAI_API_KEY", "AZURE_OPENAI_ENDPOINT")
        # On Azure the "model" is the deployment name.
        self.model = model or os.getenv("AZURE_OPENAI_DEPLOYMENT") or DEFAULT_MODEL
        self._client = client_library("openai", "openai").AzureOpenAI(
            api_key=key, azure_endpoint=endpoint,
            api_version=os.getenv("AZURE_OPENAI_API_VERSION", "2024-06-01"))
