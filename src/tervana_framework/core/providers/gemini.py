"""Google Gemini through google-genai, or the older google-generativeai library."""

import importlib

from ._env import client_library, required

DEFAULT_MODEL = "gemini-2.0-flash"


class GeminiProvider:
    def __init__(self, model: str | None = None):
        (key,) = required("GEMINI_API_KEY")
        self.model = model or DEFAULT_MODEL
        try:
            genai = importlib.import_module("google.genai")
            self._client = genai.Client(api_key=key)
            self._legacy = None
        except ImportError:
            legacy = client_library("google.generativeai", "google-genai")
            legacy.configure(api_key=key)
            self._client = None
            self._legacy = legacy.GenerativeModel(self.model)

    def generate(self, prompt: str, temperature: float = 0.1) -> str:
        if self._legacy is not None:
            reply = self._legacy.generate_content(prompt, generation_config={"temperature": temperature})
        else:
            reply = self._client.models.generate_content(
                model=self.model, contents=prompt, config={"temperature": temperature})
        return reply.text or ""
