"""The local provider reads the step text of the prompt and takes labelled web components for controls."""

import pytest

from healing_cases import CLICK, NO_MATCH, PRODUCTS
from healing_prompt import captured_html, first_prompt
from tervana_framework.core.providers.local import LocalProvider
from tervana_framework.core.providers.local.scoring import failed_attributes, failed_value

UPLOAD_BAR = """
<div class="toolbar">
  <jp-button aria-label="Upload" title="Upload files"><span class="icon"></span></jp-button>
  <jp-button aria-label="Refresh"><span class="icon"></span></jp-button>
  <custom-panel>Upload area</custom-panel>
</div>
"""


def answer(page, html, name, failed, step=""):
    page.set_content(html)
    prompt = first_prompt(failed, name, CLICK, captured_html(page), step_text=step)
    return LocalProvider().generate(prompt)


@pytest.mark.parametrize("step, expected", [
    ('When I add "Camiseta" to the cart', "li:nth-of-type(2) button"),
    ("Cuando añado 'Taza' al carrito", "li:nth-of-type(1) button"),
    ("When I add a product to the cart", NO_MATCH),  # nothing tells the two buttons apart
])
def test_the_step_quotes_pick_the_card_among_look_alikes(page, step, expected):
    got = answer(page, PRODUCTS, "add_to_cart_button", "button#add-to-cart", step)
    if expected == NO_MATCH:
        assert got == NO_MATCH
    else:
        assert page.locator(got).count() == 1
        assert page.locator(got).evaluate("(e, sel) => e === document.querySelector(sel)", expected), got


def test_a_web_component_with_an_aria_label_is_a_control(page):
    got = answer(page, UPLOAD_BAR, "upload_button", "button#upload")
    assert page.locator(got).evaluate("e => e.tagName") == "JP-BUTTON"
    assert page.locator(got).get_attribute("aria-label") == "Upload"


SIDEBAR_SEARCH = """
<aside class="sidebar"><form role="search"><button type="submit" aria-label="Search">&#128269;</button></form></aside>
<main><h1>Pages</h1><a href="/pages/3/edit/">Edit page</a></main>
"""


@pytest.mark.parametrize("name, expected", [
    ("search_button", NO_MATCH),          # the page's own search is gone: the sidebar's is another one
    ("sidebar_search_button", "aside button"),
])
def test_the_sidebar_answers_only_for_a_name_that_places_the_element_there(page, name, expected):
    got = answer(page, SIDEBAR_SEARCH, name, "input.button[type='submit'][value='Search']")
    if expected == NO_MATCH:
        assert got == NO_MATCH
    else:
        assert page.locator(got).evaluate("(e, sel) => e === document.querySelector(sel)", expected), got


@pytest.mark.parametrize("selector, relied_on, tested", [
    ("button[aria-label=\"More options for 'Ana'\"]", ("aria-label", "More options for 'Ana'"),
     [("aria-label", "More options for 'Ana'")]),
    ("//a[@title='Permalink to this heading' and @href='#lend']", None,
     [("title", "Permalink to this heading"), ("href", "#lend")]),   # the href's "#" is no id
    ("td a[href='/users/5/']:not(.button)", None, [("href", "/users/5/")]),  # ruled out, not had
    ("#id_q", ("id", "id_q"), [("id", "id_q")]),
    ("//p[text()='Duration (ms)']", ("text", "Duration (ms)"), [("text", "Duration (ms)")]),  # read to the quote
    ("text=Sign in", ("text", "Sign in"), [("text", "Sign in")]),
])
def test_the_failed_selector_is_read_for_what_it_tested(selector, relied_on, tested):
    assert failed_value(selector) == relied_on
    assert failed_attributes(selector) == tested
