"""What is shown of a secret: an address with its password masked, and a text with known secrets
masked, in every form the password of an address may take there."""

import base64

import pytest

from tervana_framework.core.shared.masking import masked_text, masked_url, url_secrets


@pytest.mark.parametrize("url, shown", [
    ("postgresql://u:pw@db.example:5432/heal", "postgresql://u:***@db.example:5432/heal"),
    ("postgres://u:p%40ss@[::1]/heal?sslmode=require", "postgres://u:***@[::1]/heal?sslmode=require"),
    ("postgresql://u@db.example/heal", "postgresql://u@db.example/heal"),
    ("postgresql:///heal", "postgresql:///heal"),
    ("postgresql://u:p%40ss@h/db", "postgresql://u:***@h/db"),
    ("http://u:a@b@h/", "http://u:***@h/"),
    ("http://u:a:b@h:99999/v1", "http://u:***@h:99999/v1"),
    ("http://u:s3c?ret#x@h/v1", "http://u:***@h/v1"),
    ("qa:s3cret@ollama.example:11434", "qa:***@ollama.example:11434"),
    ("http://[::1:9222/", "http://[::1:9222/"),
])
def test_addresses_are_shown_with_the_password_masked(url, shown):
    assert masked_url(url) == shown


@pytest.mark.parametrize("url, text, shown", [
    ("postgresql://u:p%40ss-w0rd@h/db", 'invalid percent-encoded token: "p%40ss-w0rd"',
     'invalid percent-encoded token: "***"'),
    ("postgresql://u:p%40ss-w0rd@h/db", "password 'p@ss-w0rd'", "password '***'"),
    ("http://u:p%40ss-w0rd@h/", f"Authorization: Basic {base64.b64encode(b'u:p@ss-w0rd').decode()}",
     "Authorization: Basic ***"),
    # A client that ends the user part at the first '@' names the rest of the password as its host.
    ("postgresql://u:top@secret@h/db", "failed to resolve host 'secret@h'", "failed to resolve host '***@h'"),
])
def test_every_form_of_an_addresss_password_is_masked_in_a_text(url, text, shown):
    assert masked_text(text, url_secrets(url)) == shown


@pytest.mark.parametrize("secrets, text, shown", [
    (["sk-live-1234"], "key sk-live-1234 refused", "key *** refused"),
    (["abc", "abcdef"], "abcdef, then abc", "***, then ***"),  # the longer one first: no 'def' left
    (["a", "pw", "", None], "a pw", "a pw"),  # too short to be secrets worth a garbled message
])
def test_known_secrets_are_masked_in_a_text(secrets, text, shown):
    assert masked_text(text, secrets) == shown


def test_an_address_without_a_password_has_no_secrets():
    assert url_secrets("postgresql://u@h/db") == url_secrets(None) == []
