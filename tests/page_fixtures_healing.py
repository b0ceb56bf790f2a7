"""Shared by the healing tests: a real headless Chromium, stand-ins for the
page failures a browser cannot produce on demand, a scripted AI provider and
the manager's log records."""
import os

import pytest

from tervana_framework.core.selfmend import SelfHealingManager

@pytest.fixture
def live_page(page):
    """A fresh page of the session's Chromium (see browser_fixtures)."""
    return page


@pytest.fixture
def manager(monkeypatch):
    for name in list(os.environ):
        if name.startswith("SELF_HEALING_"):
            monkeypatch.delenv(name)
    healer = SelfHealingManager()
    healer.enabled = True
    return healer


class ScriptedProvider:
    """Answers prompts from a script, in order, and keeps the prompts."""

    def __init__(self, answers):
        self.answers = list(answers)
        self.prompts = []

    def generate(self, prompt, temperature=0.1):
        assert temperature == 0.1
        self.prompts.append(prompt)
        return self.answers.pop(0)


class LocatorDouble:
    """A locator over `matches`, one entry per matching element: True when
    the element is visible, False when hidden, an exception to raise from its
    check."""

    def __init__(self, matches, count_error=None, nth_error=None, usable=True):
        self.matches = list(matches)
        self.count_error = count_error
        self.nth_error = nth_error
        self.usable = usable
        self.calls = []

    def count(self):
        self.calls.append("count")
        if self.count_error is not None:
            raise self.count_error
        return len(self.matches)

    def nth(self, index):
        self.calls.append(("nth", index))
        if self.nth_error is not None:
            raise self.nth_error
        return LocatorDouble([self.matches[index]], usable=self.usable)

    def is_visible(self):
        self.calls.append("is_visible")
        (state,) = self.matches
        if isinstance(state, BaseException):
            raise state
        return state

    def evaluate(self, script):
        self.calls.append(("evaluate", script))
        if isinstance(self.usable, BaseException):
            raise self.usable
        return self.usable


class PageDouble:
    """A page at `url` whose every selector finds `locator`."""

    def __init__(self, url="https://shop.example/cart", body_class="", locator=None,
                 locator_error=None):
        self.url = url
        self.body_class = body_class
        self.locator_double = locator if locator is not None else LocatorDouble([])
        self.locator_error = locator_error
        self.calls = []

    def title(self):
        self.calls.append("title")
        return "Carrito"

    def evaluate(self, script):
        self.calls.append(("evaluate", script))
        if isinstance(self.body_class, BaseException):
            raise self.body_class
        return self.body_class

    def locator(self, selector):
        self.calls.append(("locator", selector))
        if self.locator_error is not None:
            raise self.locator_error
        return self.locator_double
