"""Chooses the AI service that suggests replacement selectors.

`AI_PROVIDER` names it (gemini by default). Every provider offers
`generate(prompt, temperature=0.1) -> str`; the service adapters also keep the run's token
counts in `usage`. Client libraries are imported only for the chosen service, so a project
installs just the one it uses (the package's extras name them).
"""

import importlib

from .shared.settings import ai_provider_name

# name -> (module under tervana_framework.core.providers, class)
_PROVIDERS = {
    "gemini": ("gemini", "GeminiProvider"),
    "openai": ("openai_chat", "OpenAIProvider"),
    "azure": ("openai_chat", "AzureOpenAIProvider"),
    "anthropic": ("anthropic_messages", "AnthropicProvider"),
    "ollama": ("ollama", "OllamaProvider"),
    "local": ("local", "LocalProvider"),
}


def provider_names() -> list[str]:
    return list(_PROVIDERS)


def get_ai_provider(model: str | None = None):
    """The provider named by AI_PROVIDER; ValueError naming the variable at fault (unknown name,
    missing key, malformed URL, time-out or retry count), ImportError when the service's client
    library is not installed."""
    name = ai_provider_name()
    if name not in _PROVIDERS:
        raise ValueError(f"Unknown AI_PROVIDER '{name}'; valid names: {', '.join(_PROVIDERS)}")
    module_name, class_name = _PROVIDERS[name]
    module = importlib.import_module(f"tervana_framework.core.providers.{module_name}")
    return getattr(module, class_name)(model=model)
