"""Elements a tester's step first has to open or hover (a collapsed menu, a hidden tab panel, a
heading's link shown on hover), healed from the element memory in headless Chromium with the
real healing manager and a scripted AI that never answers: an element remembered hidden is
looked for among the hidden ones and healed to one, what was remembered shown is not healed to a
hidden copy, and what the step does next is the step's."""

import pytest

from tervana_framework.core.healing.element_locator import ElementLocator, ElementNotFoundError
from tervana_framework.core.element_memory import ElementMemory
from tervana_framework.core.shared.healing_events import MEMORY
from tervana_framework.core.healing.page_objects import PageObject, PageObjects
from tervana_framework.core.selfmend import SelfHealingManager

from page_fixtures_healing import ScriptedProvider

ADDRESS = "https://docs.example/guide"


@pytest.fixture
def heal(page, tmp_path, monkeypatch):
    """Locates the element on `before` (its fingerprint is recorded), then on `after`."""
    for name in ("SELF_HEALING_ENABLED", "SELF_HEALING_CONFIDENCE_THRESHOLD", "AI_PROVIDER"):
        monkeypatch.delenv(name, raising=False)
    memory = ElementMemory.open(tmp_path / "healing.sqlite")

    def show(html):
        page.unroute("**/*")
        page.route("https://docs.example/**", lambda route: route.fulfill(body=html, content_type="text/html"))
        page.goto(ADDRESS)

    def locator(selector, name, step):
        healer = SelfHealingManager()
        healer.enabled = True
        healer._provider = ScriptedProvider(["NO_MATCH"] * 3)
        pages = PageObjects({"guide": PageObject("guide", elements={name: selector})})
        made = ElementLocator(page, pages, healer=healer, timeout_ms=2000, memory=memory)  # room for a busy machine
        made.set_healing_context(step, "Guide", "Docs")
        return made

    def run(before, after, selector, name, action="click", step=""):
        show(before)
        locator(selector, name, step).locate(f"guide.{name}", action)
        show(after)
        healing = locator(selector, name, step)
        return healing, healing.locate(f"guide.{name}", action)
    yield run
    memory.close()


MENU = ('<nav><button id="open">Menu</button><ul id="menu" style="display:none">'
        '<li><a class="{}" href="/guide/">Guide</a></li><li><a class="item" href="/about/">About</a></li>'
        '<li><a class="item" href="/faq/">FAQ</a></li></ul></nav><main><p>Text</p></main>')
PERMALINKS = ('<style>a.anchor {{ visibility: hidden }} h2:hover a.anchor {{ visibility: visible }}</style>'
              '<h2>Install <a class="anchor" href="#install" title="{}">#</a></h2><p>pip install</p>'
              '<h2>Upgrade <a class="anchor" href="#upgrade" title="{}">#</a></h2><p>pip install -U</p>')
TABS = ('<div role="tablist"><a role="tab" href="#a">Details</a><a role="tab" href="#b">History</a></div>'
        '<section id="a"><p>Details</p></section><section id="b" hidden>{}</section>')


@pytest.mark.parametrize("before, after, selector, name, action, show, expected", [
    (MENU.format("item current"), MENU.format("nav-link"), "#menu a.current", "guide_menu_link", "click",
     "document.querySelector('#menu').style.display = 'block'", "/guide/"),
    (PERMALINKS.format("Permalink to this heading", "Permalink to this heading"),
     PERMALINKS.format("Link to this section", "Link to this section"),
     "a[title='Permalink to this heading'][href='#upgrade']", "upgrade_anchor", "click", None, "#upgrade"),
    (TABS.format('<button id="revert" class="btn">Revert</button><button class="btn">Compare</button>'),
     TABS.format('<button class="btn">Compare</button><button id="revert-version" class="btn">Revert</button>'),
     "#revert", "revert_button", "click", "document.querySelector('#b').hidden = false", None),
], ids=["collapsed-menu", "link-shown-on-hover", "hidden-tab-panel"])
def test_an_element_remembered_hidden_heals_to_its_hidden_stand_in(heal, page, before, after, selector, name,
                                                                  action, show, expected):
    locator, found = heal(before, after, selector, name, action)
    assert locator.last_resolution.source == MEMORY
    assert not found.is_visible()  # healed where it is, before the step opens it
    if show:
        page.evaluate(show)
    else:
        page.hover("h2:nth-of-type(2)")
    found.click(timeout=2000)  # what the step does next works once it is opened, as before
    if expected:
        assert found.get_attribute("href") == expected
    else:
        assert found.inner_text() == "Revert"


def test_an_element_remembered_shown_is_not_healed_to_a_hidden_copy(heal):
    # The release removed the toolbar's button; the collapsed mobile menu still holds its twin.
    before = ('<div class="toolbar"><button id="export" class="btn">Export</button></div>'
              '<ul class="mobile" style="display:none"><li><button class="btn">Export</button></li></ul>')
    after = ('<div class="toolbar"></div>'
             '<ul class="mobile" style="display:none"><li><button class="btn">Export</button></li></ul>')
    with pytest.raises(ElementNotFoundError, match="found no replacement"):
        heal(before, after, "#export", "export_button")
