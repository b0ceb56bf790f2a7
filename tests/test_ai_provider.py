import sys

import pytest

from tervana_framework.core.ai_provider import get_ai_provider, provider_names

KEYS = ("GEMINI_API_KEY", "OPENAI_API_KEY", "AZURE_OPENAI_API_KEY", "AZURE_OPENAI_ENDPOINT",
        "ANTHROPIC_API_KEY")
CLIENT_MODULES = ("google.genai", "google.generativeai", "openai", "anthropic")


@pytest.fixture(autouse=True)
def no_keys(monkeypatch):
    for name in KEYS:
        monkeypatch.delenv(name, raising=False)


@pytest.mark.parametrize("provider, missing", [
    (None, ["GEMINI_API_KEY"]),  # gemini is the default
    ("gemini", ["GEMINI_API_KEY"]),
    ("OpenAI", ["OPENAI_API_KEY"]),
    ("azure", ["AZURE_OPENAI_API_KEY", "AZURE_OPENAI_ENDPOINT"]),
    ("anthropic", ["ANTHROPIC_API_KEY"]),
])
def test_a_missing_key_names_the_variable_to_set(monkeypatch, provider, missing):
    if provider is None:
        monkeypatch.delenv("AI_PROVIDER", raising=False)
    else:
        monkeypatch.setenv("AI_PROVIDER", provider)
    with pytest.raises(ValueError) as raised:
        get_ai_provider()
    assert all(name in str(raised.value) for name in missing)


@pytest.mark.parametrize("provider, keys, package", [
    ("gemini", {"GEMINI_API_KEY": "k"}, "google-genai"),
    ("openai", {"OPENAI_API_KEY": "k"}, "openai"),
    ("azure", {"AZURE_OPENAI_API_KEY": "k", "AZURE_OPENAI_ENDPOINT": "http://127.0.0.1:9"}, "openai"),
    ("anthropic", {"ANTHROPIC_API_KEY": "k"}, "anthropic"),
])
def test_a_missing_client_library_says_what_to_install(monkeypatch, provider, keys, package):
    for module in CLIENT_MODULES:
        monkeypatch.setitem(sys.modules, module, None)  # makes the import fail
    monkeypatch.setenv("AI_PROVIDER", provider)
    for name, value in keys.items():
        monkeypatch.setenv(name, value)
    with pytest.raises(ImportError, match=f"pip install {package}"):
        get_ai_provider()


def test_an_unknown_provider_lists_the_valid_names(monkeypatch):
    monkeypatch.setenv("AI_PROVIDER", "watson")
    with pytest.raises(ValueError) as raised:
        get_ai_provider()
    assert "watson" in str(raised.value)
    assert all(name in str(raised.value) for name in provider_names())


def test_ollama_needs_no_key_or_library(monkeypatch):
    monkeypatch.setenv("AI_PROVIDER", "ollama")
    monkeypatch.setenv("OLLAMA_HOST", "http://127.0.0.1:1/")
    provider = get_ai_provider(model="tiny")
    assert (provider.host, provider.model) == ("http://127.0.0.1:1", "tiny")
