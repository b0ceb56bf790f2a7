"""A page that renders later than the selector time-out must not get a working selector healed."""

import pytest

from tervana_framework.core.healing.element_locator import ElementLocator
from tervana_framework.core.healing.page_objects import PageObject, PageObjects

# The login button appears 1.5 s after load, a look-alike is there from the start.
SLOW_PAGE = """
<button id="signin">Sign in</button>
<script>setTimeout(() => {
  const button = document.createElement('button');
  button.id = 'btn-login'; button.textContent = 'Log in';
  document.body.append(button);
}, 1500)</script>
"""


class PatientHealer:
    """Answers the look-alike, after as long as an AI service may take to answer."""

    def __init__(self, page, answer_after_ms):
        self.page, self.answer_after_ms = page, answer_after_ms
        self.asked = 0

    def attempt_heal(self, page, *context):
        self.asked += 1
        self.page.wait_for_timeout(self.answer_after_ms)
        return "#signin"


@pytest.mark.parametrize("answer_after_ms, used, healed", [
    (1800, "#btn-login", False),  # the page rendered meanwhile: the selector itself is used
    (0, "#signin", True),        # still missing when the answer comes: the heal is used
])
def test_the_broken_selector_is_tried_once_more_before_a_heal_is_used(page, answer_after_ms, used, healed):
    page.set_content(SLOW_PAGE)
    healer = PatientHealer(page, answer_after_ms)
    pages = PageObjects({"login": PageObject("login", elements={"button": "#btn-login"})})
    locator = ElementLocator(page, pages, healer=healer, timeout_ms=200)

    found = locator.locate("login.button", "click")

    assert found.evaluate("e => e.id") == used.lstrip("#")
    resolution = locator.last_resolution
    assert (resolution.selector, resolution.healed) == (used, healed)
    assert bool(locator.healed) is healed and bool(locator.journal.events) is healed
    assert healer.asked == 1
