"""OpenAI and Azure OpenAI chat completions through the openai library.

OPENAI_BASE_URL points the client at a gateway or any server that speaks the same API.
"""

import re

from ._env import base_url, call_settings, client_library, model_name, required, service_text, url_secrets
from ._failures import MalformedReply, short
from ._service import MAX_OUTPUT_TOKENS, Reply, ServiceProvider
from ._typed_sdk import TypedSdkProvider

DEFAULT_MODEL = "gpt-6-luna"
AZURE_API_VERSION = "2024-10-21"
# Reasoning models accept no sampling parameters: the o-series and gpt-5 onwards.
_REASONING_MODEL = re.compile(r"(o\d|gpt-([5-9]|\d\d))", re.IGNORECASE)


def accepts_sampling(model: str) -> bool:
    return not _REASONING_MODEL.match(model)


class OpenAIProvider(TypedSdkProvider):
    name = "openai"
    key_variable, url_variable, model_variable = "OPENAI_API_KEY", "OPENAI_BASE_URL", "OPENAI_MODEL"
    default_model, library, client_class = DEFAULT_MODEL, "openai", "OpenAI"

    def _send(self, prompt: str, temperature: float, timeout_s: float) -> Reply:
        sampling = {"temperature": temperature} if accepts_sampling(self.model) else {}
        completion = self._client.chat.completions.create(
            model=self.model, messages=[{"role": "user", "content": prompt}],
            max_completion_tokens=MAX_OUTPUT_TOKENS, timeout=timeout_s, **sampling)
        return chat_reply(completion)


class AzureOpenAIProvider(OpenAIProvider):
    name = "azure"

    def __init__(self, model: str | None = None):
        key, _ = required("AZURE_OPENAI_API_KEY", "AZURE_OPENAI_ENDPOINT")
        self._sdk = client_library("openai", "openai")
        endpoint = base_url("AZURE_OPENAI_ENDPOINT")
        version = service_text("AZURE_OPENAI_API_VERSION") or service_text("OPENAI_API_VERSION") or AZURE_API_VERSION
        settings = call_settings()
        # On Azure the "model" is the name of a deployment.
        ServiceProvider.__init__(self, model_name(model, "AZURE_OPENAI_DEPLOYMENT", DEFAULT_MODEL),
                                 [key, *url_secrets(endpoint)], settings)
        self._client = self._build_client(lambda: self._sdk.AzureOpenAI(
            api_key=key, azure_endpoint=endpoint, api_version=version,
            timeout=settings.timeout_s, max_retries=0,
            http_client=self._sdk.DefaultHttpxClient(event_hooks={"response": [self._saw_response]})))


def chat_reply(completion) -> Reply:
    if not hasattr(completion, "choices"):
        raise MalformedReply(short(f"not a chat completion: {completion!r}"))
    usage = getattr(completion, "usage", None)
    tokens = {"input_tokens": getattr(usage, "prompt_tokens", 0) or 0,
              "output_tokens": getattr(usage, "completion_tokens", 0) or 0}
    if not completion.choices:
        return Reply("", empty_reason="no choices in the reply", **tokens)
    choice = completion.choices[0]
    message = choice.message
    if getattr(message, "refusal", None):
        return Reply("", empty_reason=short(f"refused: {message.refusal}"), **tokens)
    return Reply(message.content or "", empty_reason=f"finish_reason={choice.finish_reason}", **tokens)
