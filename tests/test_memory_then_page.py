"""When the element memory holds a fingerprint but finds no clear match for it (a heading whose
text and classes both changed), the live page's clear winner for the name and the step is tried
before the AI, judged by the guard against the remembered element; in headless Chromium with the
real healing manager and a scripted AI that never answers."""

import pytest

from tervana_framework.core.element_memory import ElementMemory
from tervana_framework.core.healing.element_locator import ElementLocator, ElementNotFoundError
from tervana_framework.core.healing.page_objects import PageObject, PageObjects
from tervana_framework.core.selfmend import SelfHealingManager

from page_fixtures_healing import ScriptedProvider

ADDRESS = "https://library.example/admin/"
BEFORE = """<nav><a href="/admin/">Dashboard</a><a href="/admin/pages/">Pages</a></nav>
<header><h1 id="header-title">Welcome to the Riverside Library</h1></header>
<section><h2>Your pages</h2><p>Three pages were edited today.</p></section>"""
AFTER = """<nav><a href="/admin/">Dashboard</a><a href="/admin/pages/">Pages</a></nav>
<header class="w-header"><h1 class="w-h1 w-mt-0">Riverside Library</h1></header>
<section><h2>Your pages</h2><p>Three pages were edited today.</p></section>"""


@pytest.fixture
def heal(page, tmp_path, monkeypatch):
    """Records the page title on BEFORE, then locates it on `after` with the step given."""
    for name in ("SELF_HEALING_ENABLED", "SELF_HEALING_CONFIDENCE_THRESHOLD", "SELF_HEALING_PAGE_FIRST"):
        monkeypatch.delenv(name, raising=False)
    monkeypatch.setenv("AI_PROVIDER", "local")
    memory = ElementMemory.open(tmp_path / "healing.sqlite")

    def show(html):
        page.unroute("**/*")
        page.route("https://library.example/**", lambda route: route.fulfill(body=html, content_type="text/html"))
        page.goto(ADDRESS)

    def locator(step):
        healer = SelfHealingManager()
        healer.enabled = True
        healer._provider = ScriptedProvider(["NO_MATCH"] * 3)
        pages = PageObjects({"dashboard": PageObject("dashboard", elements={"page_title": "h1#header-title"})})
        found = ElementLocator(page, pages, healer=healer, timeout_ms=2000, memory=memory)
        found.set_healing_context(step, "Dashboard", "Admin")
        return found

    def run(after, step):
        show(BEFORE)
        locator(step).locate("dashboard.page_title", "text")
        show(after)
        healing = locator(step)
        return healing, healing.locate("dashboard.page_title", "text")
    yield run
    memory.close()


def test_a_retitled_heading_the_step_quotes_is_healed_from_the_page(heal):
    locator, found = heal(AFTER, 'Then the dashboard title shows "Riverside Library"')
    assert found.inner_text() == "Riverside Library"
    # judged against the remembered heading, which the memory alone did not match clearly
    assert locator.last_resolution.source == "page" and locator.last_resolution.score is not None


@pytest.mark.parametrize("after, step", [
    (AFTER, "Then the dashboard shows its title"),  # nothing vouches for the changed heading
    # the quoted text now stands in a paragraph: not the heading it was
    (AFTER.replace('<h1 class="w-h1 w-mt-0">Riverside Library</h1>', "<p>Riverside Library</p>"),
     'Then the dashboard title shows "Riverside Library"'),
], ids=["no-quote", "quote-on-another-kind"])
def test_without_the_step_naming_it_a_changed_heading_is_not_healed(heal, after, step):
    with pytest.raises(ElementNotFoundError):
        heal(after, step)
