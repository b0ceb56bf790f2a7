"""The form test of selector candidates, against Python's own re and str."""
import re
import sys

import pytest
from hypothesis import example, given, settings, strategies as st

from tervana_framework.core.selfmend import SelfHealingManager

PATTERN = "^[a-zA-Z#.\\[\\]@\\-_:=\"\\'\\s\\w\\(\\)>~\\+\\*\\^$|,]+$"
INVALID_PATTERNS = ["http", "www.", "no se encontr", "no_match", "no match", "error", "sorry"]


def python_verdict(selector):
    if not selector or len(selector) < 2:
        return False
    if selector.startswith("//") or selector.startswith("/"):
        return True
    if any(pattern in selector.lower() for pattern in INVALID_PATTERNS):
        return False
    return bool(re.match(PATTERN, selector))


@pytest.fixture(scope="module")
def manager():
    return SelfHealingManager()


@pytest.mark.parametrize(
    ("selector", "valid"),
    [
        ("", False),
        ("a", False),
        ("*", False),
        ("//div[@class='error']", True),
        ("/html/body/a!", True),
        ("#error-message", False),
        ("a[href^=https]", False),
        ("a[href='/login']", False),
        ("#a!", False),
        ("#a;", False),
        ("div{}", False),
        ("a\\b", False),
        ("div > span:nth-child(2)", True),
        ("input[name=\"user\"]", True),
        ("button[aria-label='Guardar']", True),
        ("li:not(.done) ~ li + li", True),
        ("text=Iniciar sesión", True),
        ("#precio-\u0663\u0664", True),
        ("NO_MATCH.", False),
        ("¿qué?", False),
        ("ab\n", True),
        ("a\u00a0b", True),
    ],
)
def test_known_selectors(manager, selector, valid):
    assert manager._is_valid_selector(selector) is valid
    assert python_verdict(selector) is valid


# Characters near the edges of the class: Unicode white space and digits,
# marks, symbols that lower-case to ASCII, surrogates and non-BMP text.
edge_characters = st.sampled_from(
    list("#.[]@-_:=\"'()>~+*^$|,/\\`!%&;?{}<¿\n\t\r\x0b\x0c\x1c\x1d\x1e\x1f\x85 ")
    + ["\u00a0", "\u1680", "\u2000", "\u2028", "\u2029", "\u202f", "\u3000", "\u200b", "\ufeff",
       "\u0660", "\u00b2", "\u2162", "\u0301", "\u212a", "\u0130", "\ud800", "😀", "𝟘", "𐐀"]
)
words = st.sampled_from(INVALID_PATTERNS + ["HTTP", "Sorry", "WWW.", "No Match", "ERROR"])
selector_text = st.lists(
    st.one_of(edge_characters, words, st.characters(codec=None), st.text(max_size=3)), max_size=12
).map("".join)


@settings(max_examples=1000)
@given(selector_text)
@example("//")
@example("/")
@example("\n\n")
@example("ab\n\n")
@example("ab\nc")
def test_agrees_with_python_re_and_str(selector):
    assert SelfHealingManager()._is_valid_selector(selector) is python_verdict(selector)


@pytest.mark.parametrize("bad", [None, b"#a", type("Text", (str,), {})("#a"), 1])
def test_selector_must_be_exact_str(manager, bad):
    with pytest.raises(TypeError, match="'selector'"):
        manager._is_valid_selector(bad)


def test_argument_binding(manager):
    assert manager._is_valid_selector(selector="#ok") is True
    with pytest.raises(TypeError, match="missing required argument 'selector'"):
        manager._is_valid_selector()
    with pytest.raises(TypeError, match="at most 1"):
        manager._is_valid_selector("#a", "#b")


def test_argument_is_not_leaked(manager):
    selector = "div > span.ok"
    before = sys.getrefcount(selector)
    for _ in range(2000):
        manager._is_valid_selector(selector)
    assert sys.getrefcount(selector) == before
