import sys

import pytest

from tervana_framework.core.ai_provider import get_ai_provider, provider_names

KEYS = ("GEMINI_API_KEY", "OPENAI_API_KEY", "AZURE_OPENAI_API_KEY", "AZURE_OPENAI_ENDPOINT",
        "ANTHROPIC_API_KEY")
CLIENT_MODULES = ("google.genai", "openai", "anthropic")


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


@pytest.mark.parametrize("host, url", [
    (None, "http://127.0.0.1:11434"),
    ("1.2.3.4", "http://1.2.3.4:11434"),
    (":56789", "http://127.0.0.1:56789"),
    ("1.2.3.4:56789", "http://1.2.3.4:56789"),
    ("http://1.2.3.4", "http://1.2.3.4:80"),
    ("https://example.com", "https://example.com:443"),
    ("https://example.com:56789", "https://example.com:56789"),
    ("example.com:56789", "http://example.com:56789"),
    ("http://gateway.example:8080/ollama/", "http://gateway.example:8080/ollama"),
    ("[::1]:11435", "http://[::1]:11435"),
])
def test_ollama_host_takes_the_forms_ollama_accepts(monkeypatch, host, url):
    monkeypatch.setenv("AI_PROVIDER", "ollama")
    if host is None:
        monkeypatch.delenv("OLLAMA_HOST", raising=False)
    else:
        monkeypatch.setenv("OLLAMA_HOST", host)
    assert get_ai_provider().host == url


@pytest.mark.parametrize("variable, value", [
    ("AI_TIMEOUT_S", "0"), ("AI_TIMEOUT_S", "-1"), ("AI_TIMEOUT_S", "soon"), ("AI_TIMEOUT_S", "inf"),
    ("AI_MAX_RETRIES", "-1"), ("AI_MAX_RETRIES", "2.5"), ("AI_MAX_RETRIES", "many"),
    ("OLLAMA_HOST", "127.0.0.1:99999"), ("OLLAMA_HOST", "ftp://127.0.0.1"), ("OLLAMA_HOST", "host name"),
])
def test_a_bad_setting_is_a_value_error_that_names_it(monkeypatch, variable, value):
    monkeypatch.setenv("AI_PROVIDER", "ollama")
    monkeypatch.delenv("OLLAMA_HOST", raising=False)
    monkeypatch.setenv(variable, value)
    with pytest.raises(ValueError) as raised:
        get_ai_provider()
    assert str(raised.value).startswith(f"{variable} ")


@pytest.mark.parametrize("url", [
    "http://user:hunter2@gateway.example:99999/v1",
    "http://user:[hunter2]@gateway.example/v1",  # urllib's own message would quote 'hunter2'
    "http://user:hunter2?x@gateway.example/v1",  # urllib reads 'hunter2' as the port
])
def test_a_password_in_a_base_url_is_not_shown(monkeypatch, url):
    monkeypatch.setenv("AI_PROVIDER", "openai")
    monkeypatch.setenv("OPENAI_API_KEY", "k")
    monkeypatch.setenv("OPENAI_BASE_URL", url)
    with pytest.raises(ValueError) as raised:
        get_ai_provider()
    assert "hunter2" not in str(raised.value) and "'http://user:***@gateway.example" in str(raised.value)
