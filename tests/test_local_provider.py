import re

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from healing_cases import CASES, CLICK, NO_MATCH, Case, finds_expected, heal_like_manager
from healing_prompt import TRUNCATED, first_prompt, retry_prompt
from tervana_framework.core.ai_provider import get_ai_provider
from tervana_framework.core.providers.local import LocalProvider
from tervana_framework.core.providers.local.prompt_reader import read_prompt

# The healing manager's form test for an answer, kept here as Python's own expression.
FORBIDDEN = ("http", "www.", "no se encontr", "no_match", "no match", "error", "sorry")
PATTERN = re.compile(r"^[a-zA-Z#.\[\]@\-_:=\"\'\s\w\(\)>~\+\*\^$|,]+$")


def manager_accepts_form(text: str) -> bool:
    if len(text) < 2:
        return False
    if text.startswith("/"):
        return True
    if any(word in text.lower() for word in FORBIDDEN):
        return False
    return PATTERN.match(text) is not None


@pytest.mark.parametrize("case", CASES, ids=lambda case: case.id)
def test_heals_the_right_element_or_answers_no_match(page, case):
    page.set_content(case.html)
    outcome = heal_like_manager(page, LocalProvider(), case)
    for answer in outcome.answers:
        assert answer == NO_MATCH or manager_accepts_form(answer), answer
    if case.expected == NO_MATCH:
        assert outcome.accepted is None, f"repaired to a wrong element: {outcome.answers}"
    else:
        assert outcome.accepted and finds_expected(page, outcome.accepted, case.expected), outcome.answers


HIDERS = ['hidden', 'aria-hidden="true"', 'style="display: none"', 'style="visibility:hidden"',
           'style="opacity: 0"', 'class="d-none"', 'class="is-hidden"', 'class="sr-only"',
           'class="visually-hidden"', 'class="slds-assistive-text"']


@pytest.mark.parametrize("hider", HIDERS)
@pytest.mark.parametrize("on_wrapper", [False, True], ids=["on-element", "on-wrapper"])
def test_hidden_copies_are_never_answers(page, hider, on_wrapper):
    # The page's style sheet is not in the prompt: the healer must know the class conventions.
    copy = '<button id="m-login">Entrar</button>'
    hidden = f"<div {hider}>{copy}</div>" if on_wrapper else copy.replace("<button", f"<button {hider}")
    page.set_content("<style>.d-none,.is-hidden{display:none}.sr-only,.visually-hidden,.slds-assistive-text"
                     "{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0,0,0,0)}</style>"
                     f'{hidden}<button id="d-login">Entrar</button><button id="b">Volver</button>')
    case = Case("hidden", "", "login_button", CLICK, "#btn-login", "#d-login")
    assert heal_like_manager(page, LocalProvider(), case).answers[0] == "#d-login"


def test_is_the_provider_named_local(monkeypatch):
    monkeypatch.setenv("AI_PROVIDER", "Local")
    assert isinstance(get_ai_provider(), LocalProvider)


def test_answers_are_deterministic(page):
    case = CASES[0]
    page.set_content(case.html)
    prompt = first_prompt(case.failed_selector, case.element_name, case.action, page.content())
    assert len({LocalProvider().generate(prompt) for _ in range(3)}) == 1


def test_a_rejected_selector_is_not_answered_again():
    html = '<button id="btn-signin">Entrar</button>'
    values = dict(failed_selector="#btn-login", element_name="login_button",
                  action_context="hacer click en el elemento", html_content=html)
    assert LocalProvider().generate(first_prompt(**values)) == "#btn-signin"
    rejected = [{"selector": "#btn-signin", "reason": "elemento encontrado pero no visible/interactuable"}]
    assert LocalProvider().generate(retry_prompt(rejected, **values)) == NO_MATCH


def test_reads_every_part_of_a_retry_prompt():
    html = '<p>## HTML ACTUAL DE LA PÁGINA</p><input id="a">' + TRUNCATED
    rejected = [{"selector": "#x", "reason": "0 elementos encontrados en la página"},
                {"selector": "div > span:nth-child(2)", "reason": "2 elementos encontrados (ninguno visible/interactuable)"}]
    facts = read_prompt(retry_prompt(rejected, failed_selector="#old", element_name="name_input",
                                     action_context="escribir texto en el campo", html_content=html))
    assert (facts.failed_selector, facts.element_name, facts.action) == \
        ("#old", "name_input", "escribir texto en el campo")
    assert facts.rejected == ["#x", "div > span:nth-child(2)"]
    # The manager inserts the section before every copy of the heading, even one in the page.
    assert facts.html.startswith("<p>") and facts.html.endswith('<input id="a">' + TRUNCATED)


@pytest.mark.parametrize("prompt", ["", "hola", first_prompt("#a", "login_button", "click", "")],
                         ids=["empty", "no-sections", "no-html"])
def test_prompts_without_html_get_no_match(prompt):
    assert LocalProvider().generate(prompt) == NO_MATCH


TAGS = st.sampled_from(["button", "input", "a", "div", "select", "span", "label", "p"])
ATTRIBUTES = st.sampled_from(["id", "class", "name", "aria-label", "placeholder", "data-testid", "type"])
ELEMENT = st.builds(lambda tag, attrs, text: f"<{tag} " + " ".join(f'{k}="{v}"' for k, v in attrs)
                    + f">{text}</{tag}>", TAGS, st.lists(st.tuples(ATTRIBUTES, st.text(max_size=12))),
                    st.text(max_size=20))


@settings(max_examples=150, deadline=None)
@given(html=st.lists(st.one_of(ELEMENT, st.text(max_size=30)), max_size=12).map("".join),
       name=st.text(max_size=20), failed=st.text(max_size=20))
def test_any_page_gets_no_match_or_an_acceptable_selector(html, name, failed):
    answer = LocalProvider().generate(first_prompt(failed, name, "hacer click en el elemento", html))
    assert answer == NO_MATCH or manager_accepts_form(answer)
