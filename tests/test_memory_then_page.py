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


CONTACT_FORM = """<form id="contact"><table>
<tr><th><label for="name">Name</label></th><td><input id="name" name="name" value="Ana Ruiz"></td></tr>{}
<tr><th><label for="contact_group">Group</label></th><td>{}</td></tr>
</table><button type="submit" class="btn btn-primary">Save</button></form>"""
# The group chooser's opener: a link, which the chooser's next major version draws as a combobox
# after the hidden select it stands for, below a field the form gained.
OPENER_BEFORE = CONTACT_FORM.format("", (
    '<div id="s2id_contact_group" class="select2-container my_select2 form-control" style="width:250px">'
    '<a href="javascript:void(0)" class="select2-choice" title="Choose a group"><span class="select2-chosen">Colleagues</span>'
    '</a></div>'))
OPENER_AFTER = CONTACT_FORM.format(
    '<tr><th><label for="notes">Notes</label></th><td><textarea id="notes" name="notes" rows="8"></textarea></td></tr>', (
        '<select id="contact_group" name="contact_group" class="select2-hidden-accessible" aria-hidden="true" '
        'tabindex="-1" style="position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0)">'
        '<option value="1">Customers</option><option value="3" selected>Colleagues</option></select>'
        '<span class="select2 select2-container"><span class="selection"><span class="select2-selection '
        'select2-selection--single" role="combobox" aria-haspopup="true" tabindex="0" '
        'style="display:inline-block;width:400px;padding:6px"><span class="select2-selection__rendered" '
        'title="Colleagues"><span class="select2-selection__clear">×</span>Colleagues</span></span></span></span>'))


@pytest.fixture
def heal_opener(page, tmp_path, monkeypatch):
    """Records the group chooser's opener on the form's older release, then locates it on `after`."""
    for name in ("SELF_HEALING_ENABLED", "SELF_HEALING_CONFIDENCE_THRESHOLD", "SELF_HEALING_PAGE_FIRST"):
        monkeypatch.delenv(name, raising=False)
    monkeypatch.setenv("AI_PROVIDER", "local")
    memory = ElementMemory.open(tmp_path / "healing.sqlite")

    def locate(html, step):
        page.unroute("**/*")
        page.route("https://library.example/**", lambda route: route.fulfill(body=html, content_type="text/html"))
        page.goto(ADDRESS + "contacts/3/edit")
        healer = SelfHealingManager()
        healer.enabled = True
        healer._provider = ScriptedProvider(["NO_MATCH"] * 3)
        pages = PageObjects({"contact": PageObject("contact", elements={
            "group_select": "#s2id_contact_group a.select2-choice"})})
        found = ElementLocator(page, pages, healer=healer, timeout_ms=2000, memory=memory)
        found.set_healing_context(step, "Contacts", "Address book")
        return found, found.locate("contact.group_select", "click")

    def run(after, step="When I open the group chooser"):
        locate(OPENER_BEFORE, step)
        return locate(after, step)
    yield run
    memory.close()


def test_a_redrawn_chooser_the_page_names_clearly_is_healed_below_a_memory_heals_resemblance(heal_opener):
    # the page's clear winner vouched for by the name and the step needs less likeness than 0.5
    locator, found = heal_opener(OPENER_AFTER)
    assert found.get_attribute("role") == "combobox"
    assert locator.last_resolution.source == "page" and locator.last_resolution.score < 0.5
