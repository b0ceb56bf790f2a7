"""What the element memory reads around an element and how it heals with it, in headless
Chromium with the real healing manager and a scripted AI that never answers: rows picked by the
step's quoted text, tags that change kind-for-kind, wrappers that never outrank what they wrap,
fingerprints recorded in the look-up's own round trip, and fingerprints stored before the
surroundings were read."""

import pytest

from tervana_framework.core.healing.element_locator import ElementLocator, ElementNotFoundError
from tervana_framework.core.element_memory import ElementMemory, Fingerprint, SqliteStore, similarity
from tervana_framework.core.element_memory.matching import CONTROL, decisive
from tervana_framework.core.shared.healing_events import MEMORY
from tervana_framework.core.healing.page_objects import PageObject, PageObjects
from tervana_framework.core.selfmend import SelfHealingManager

from page_fixtures_healing import ScriptedProvider

ADDRESS = "https://shop.example/users"
KEPT_AS = "/users"  # the memory keeps the page by its place on the site


@pytest.fixture
def show(page):
    def show(html):
        page.unroute("**/*")
        page.route("https://shop.example/**", lambda route: route.fulfill(body=html, content_type="text/html"))
        page.goto(ADDRESS)
        return page
    return show


@pytest.fixture
def locator_for(page, tmp_path, monkeypatch):
    """A locator with its own manager (a scripted AI that finds nothing) on one memory file."""
    for name in ("SELF_HEALING_ENABLED", "SELF_HEALING_CONFIDENCE_THRESHOLD", "AI_PROVIDER"):
        monkeypatch.delenv(name, raising=False)
    opened = []

    def make(selector, step="", name="target"):
        healer = SelfHealingManager()
        healer.enabled = True
        healer._provider = ScriptedProvider(["NO_MATCH"] * 3)
        memory = ElementMemory.open(tmp_path / "healing.sqlite")
        opened.append(memory)
        pages = PageObjects({"users": PageObject("users", elements={name: selector})})
        locator = ElementLocator(page, pages, healer=healer, timeout_ms=2000, memory=memory)  # room for a busy machine
        locator.set_healing_context(step, "Users", "Admin")
        return locator
    yield make
    for memory in opened:
        memory.close()


def learn_then_heal(show, locator_for, before, after, selector, name, action="click", step=""):
    """Finds the element on `before` (its fingerprint is recorded), then locates it on `after`."""
    show(before)
    locator_for(selector, step, name).locate(f"users.{name}", action)
    page = show(after)
    locator = locator_for(selector, step, name)
    found = locator.locate(f"users.{name}", action)
    return page, locator, found


def user_rows(names, renamed=False):
    """A users table, zebra-striped; a release renames the delete buttons' class."""
    return "<table><tbody>" + "".join(
        f'<tr class="row{i % 2 + 1}"><td><input type="checkbox"></td><td>{name}</td><td>{name}@example.org</td>'
        f'<td><button class="btn {"btn-remove" if renamed else "delete-user"}">Delete</button></td></tr>'
        for i, name in enumerate(names)) + "</tbody></table>"


ROW_DELETE = "tr:nth-child(2) button.delete-user"  # bob's, in the recorded table


@pytest.mark.parametrize("step, row", [
    ('When I delete the user "bob"', "bob"),     # the row that was recorded
    ('When I delete the user "carl"', "carl"),   # the step names another row: the step wins
], ids=["recorded-row", "other-row"])
def test_the_steps_quoted_text_picks_the_row_among_look_alikes(show, locator_for, step, row):
    before = user_rows(["ana", "bob", "carl", "dora"])
    after = user_rows(["dora", "carl", "bob", "ana"], renamed=True)  # rows reordered too
    page, locator, found = learn_then_heal(show, locator_for, before, after, ROW_DELETE, "delete_user_button",
                                           step=step)
    assert found.evaluate("el => el.closest('tr').children[1].textContent") == row
    assert locator.last_resolution.source == MEMORY


def test_look_alike_rows_the_step_does_not_name_are_left_to_the_ai(show, locator_for):
    before = user_rows(["ana", "bob", "carl"])
    with pytest.raises(ElementNotFoundError, match="found no replacement"):
        learn_then_heal(show, locator_for, before, user_rows(["ana", "bob", "carl"], renamed=True),
                        ROW_DELETE, "delete_user_button", step="When I delete the second user")


def test_rows_striped_only_by_parity_classes_compare_without_them(show, locator_for):
    # Parity classes say only where a row is: read without them an ancestor had no classes left
    # to compare, and the comparison failed on it.
    rows = user_rows(["ana", "bob", "carl"]).replace('class="row1"', 'class="odd"').replace('class="row2"', 'class="even"')
    renamed = user_rows(["ana", "bob", "carl"], renamed=True).replace('class="row1"', 'class="even"') \
        .replace('class="row2"', 'class="odd"')
    _, locator, found = learn_then_heal(show, locator_for, rows, renamed, ROW_DELETE, "delete_user_button",
                                        step='When I delete the user "bob"')
    assert found.evaluate("el => el.closest('tr').children[1].textContent") == "bob"
    assert locator.last_resolution.source == MEMORY


def city_rows(people, renamed=False):
    """A users table with each user's city; a release renames the delete buttons' class."""
    return "<table><tbody>" + "".join(
        f'<tr><td>{name}</td><td>{city}</td>'
        f'<td><button class="btn {"btn-remove" if renamed else "delete-user"}">Delete</button></td></tr>'
        for name, city in people) + "</tbody></table>"


PEOPLE = [("ana", "Madrid"), ("bob", "Madrid"), ("carl", "Paris"), ("dora", "Lima")]


@pytest.mark.parametrize("step", [
    'When I delete the user "bob"',
    'When I delete the user "bob" of "Madrid"',  # ana's row shows "Madrid" too: not bob's
], ids=["row-gone", "row-gone-other-quote-shown"])
def test_the_remembered_rows_quote_shown_by_no_row_means_the_row_is_gone(show, locator_for, step):
    after = city_rows([p for p in PEOPLE if p[0] != "bob"], renamed=True)
    with pytest.raises(ElementNotFoundError):
        learn_then_heal(show, locator_for, city_rows(PEOPLE), after, ROW_DELETE, "delete_user_button", step=step)


@pytest.mark.parametrize("before, after, selector, name, action, expected", [
    ('<nav><a id="upload" class="btn" href="#u" aria-label="Upload">Upload</a></nav>',
     '<nav><jp-button id="upload-button" class="btn" aria-label="Upload" tabindex="0">Upload</jp-button></nav>',
     "#upload", "upload_button", "click", "jp-button"),
    ('<div><a id="more-filters" class="toggle" href="#">More filters</a></div>',
     '<details><summary id="more-filter" class="toggle">More filters</summary><p>x</p></details>',
     "#more-filters", "more_filters_toggle", "click", "summary"),
    ('<main><p>Body</p></main><div id="copyright" class="legal">© 2026 Shop Inc.</div>',
     '<main><p>Body</p></main><footer class="legal">© 2026 Shop Inc.</footer>',
     "#copyright", "copyright", "text", "footer"),
], ids=["link-to-web-component", "link-to-summary", "div-to-footer"])
def test_a_tag_that_changed_kind_for_kind_is_healed_from_memory(show, locator_for, before, after, selector,
                                                                 name, action, expected):
    _, locator, found = learn_then_heal(show, locator_for, before, after, selector, name, action)
    assert found.evaluate("el => el.tagName.toLowerCase()") == expected
    assert locator.last_resolution.source == MEMORY


def test_a_form_field_named_id_does_not_stand_in_for_the_forms_id(show, locator_for, tmp_path):
    # The DOM lets <input name="id"> shadow its form's `id` property: read as an element, the
    # form's id came back as an object, and the memory heal failed on it.
    form = ('<form id="edit-user" action="/users/3"><input type="hidden" name="id" value="3">'
            '<label>Name <input name="full_name" value="Ana"></label><button id="{}" class="btn">Save</button></form>')
    _, locator, found = learn_then_heal(show, locator_for, form.format("save"), form.format("save-user"),
                                        "#save", "save_button")
    assert found.get_attribute("id") == "save-user" and locator.last_resolution.source == MEMORY
    store = SqliteStore.open(tmp_path / "healing.sqlite")
    try:
        ancestry = store.fingerprint("users.save_button", KEPT_AS).ancestry
    finally:
        store.close()
    assert ancestry[0].tag == "form" and ancestry[0].id == "edit-user"


def test_a_wrapper_showing_the_same_text_in_the_same_box_is_one_candidate_with_it(show, locator_for):
    before = '<section><div id="total" class="total">Total: 42 EUR</div><p>Taxes included</p></section>'
    after = ('<section><div class="summary"><span class="total" style="display:block">Total: 42 EUR</span></div>'
             '<p>Taxes included</p></section>')
    _, locator, found = learn_then_heal(show, locator_for, before, after, "#total", "order_total", "text")
    assert found.inner_text() == "Total: 42 EUR"
    assert locator.last_resolution.source == MEMORY


@pytest.mark.parametrize("selector", [
    ROW_DELETE, "xpath=//tr[2]//button", "text=Delete >> nth=1", "tr:nth-child(2) >> button",
], ids=["css", "xpath", "text-chain", "chain"])
def test_the_fingerprint_is_recorded_with_the_look_up_for_every_selector_form(show, locator_for, tmp_path, selector):
    show(user_rows(["ana", "bob", "carl"]))
    locator_for(selector).locate("users.target", "click").click()
    store = SqliteStore.open(tmp_path / "healing.sqlite")
    try:
        recorded = store.fingerprint("users.target", KEPT_AS)
    finally:
        store.close()
    assert (recorded.tag, recorded.classes, recorded.row_index) == ("button", ["btn", "delete-user"], 1)
    assert recorded.row_text.startswith("bob") and recorded.xpath.endswith("tr[2]/td[4]/button")
    assert recorded.box[2] > 0 and recorded.box[3] > 0


def test_an_element_that_appears_late_is_waited_for_and_recorded(show, locator_for, tmp_path):
    page = show("<div id='slot'></div>")
    page.evaluate("setTimeout(() => { document.querySelector('#slot').innerHTML = "
                  "'<button id=\"late\">Go</button>'; }, 100)")
    locator_for("#late").locate("users.target", "click")
    store = SqliteStore.open(tmp_path / "healing.sqlite")
    try:
        assert store.fingerprint("users.target", KEPT_AS).text == "Go"
    finally:
        store.close()


OLD_FINGERPRINT = {  # as stored before the surroundings were read
    "tag": "button", "id": "delete-account", "name": "", "type": "", "role": "", "classes": ["btn", "danger"],
    "test_ids": {}, "aria_label": "", "placeholder": "", "title": "", "alt": "", "value": "", "text": "Delete account",
    "label": "", "ancestry": [{"tag": "section", "id": "account", "classes": [], "index": 0}], "index": 0,
    "editable": False, "disabled": False, "readonly": False, "interactive_inside": 0, "visible": True}


def test_a_fingerprint_stored_before_the_surroundings_still_heals(show, locator_for, tmp_path):
    store = SqliteStore.open(tmp_path / "healing.sqlite")
    store.save_fingerprint("users.target", KEPT_AS, Fingerprint.from_dict(OLD_FINGERPRINT))
    store.close()
    show('<section id="account"><h2>Account</h2><button id="remove-account" class="btn danger">Delete account'
         '</button><button id="delete-address" class="btn">Delete address</button></section>')
    locator = locator_for("#delete-account")
    assert locator.locate("users.target", "click").get_attribute("id") == "remove-account"
    assert locator.last_resolution.source == MEMORY


@pytest.mark.parametrize("remembered, live", [
    ({"classes": ["row1", "btn"]}, {"classes": ["row2", "btn"]}),
    ({"classes": ["odd", "line"]}, {"classes": ["even", "line"]}),
    ({"id": "ember123"}, {"id": "ember987"}),
    ({"row_text": "ana"}, {}),  # a surrounding the live side lacks is not compared
], ids=["zebra-number", "odd-even", "generated-id", "unread-surrounding"])
def test_what_only_says_where_an_element_is_does_not_tell_it_apart(remembered, live):
    base = {"tag": "button", "text": "Delete"}
    assert similarity(Fingerprint.from_dict({**base, **remembered}), Fingerprint.from_dict({**base, **live})) == 1.0


@pytest.mark.parametrize("remembered, live, alike", [
    ({}, {"id": "save-draft"}, True),  # a test hook added to an element that had none
    ({}, {"test_ids": {"data-testid": "save"}}, True),
    ({"test_ids": {"data-test-id": "save"}}, {"test_ids": {"data-testid": "save"}}, True),  # hook renamed
    ({"id": "save-draft"}, {}, False),  # a name lost says something
    ({"test_ids": {"data-test-id": "save"}}, {"test_ids": {"data-testid": "publish"}}, False),
], ids=["id-added", "test-id-added", "test-id-attribute-renamed", "id-lost", "test-id-changed"])
def test_test_hooks_added_or_moved_between_releases_keep_the_resemblance(remembered, live, alike):
    base = {"tag": "button", "text": "Save"}
    score = similarity(Fingerprint.from_dict({**base, **remembered}), Fingerprint.from_dict({**base, **live}))
    assert (score == 1.0) is alike, score


@pytest.mark.parametrize("threshold, best, runner_up, heals", [
    (0.7, 0.75, 0.50, True),
    (0.7, 0.75, 0.70, False),  # no clear lead
    (0.9, 0.75, 0.50, False),  # a stricter threshold raises the floor
    (0.5, 0.60, 0.30, True),   # a looser one lowers it
])
def test_the_confidence_threshold_moves_the_memorys_floor(threshold, best, runner_up, heals):
    assert decisive(CONTROL, best, runner_up, threshold) is heals


def test_the_link_that_shows_the_steps_quote_stays_among_its_rows_candidates(show, locator_for):
    # The step quotes the name link's own text: the row it names is that link's, and the link
    # itself is as much in it as the row's other links.
    names = ["Ana Silva", "Bruno Costa", "Diego Moreno"]
    before = "<table><tbody>" + "".join(
        f'<tr><td><a href="/users/{i}/">{name}</a></td><td><a class="edit" href="/users/edit/{i}/">Edit</a></td></tr>'
        for i, name in enumerate(names)) + "</tbody></table>"
    after = "<table><tbody>" + "".join(
        f'<tr><td><a class="name" href="/users/edit/{i}/">{name}</a></td>'
        f'<td><a class="delete" href="/users/delete/{i}/">Delete</a></td></tr>' for i, name in enumerate(names)) \
        + "</tbody></table>"
    _, locator, found = learn_then_heal(show, locator_for, before, after, "a[href='/users/1/']", "user_name_link",
                                        step='When I open the user "Bruno Costa"')
    assert found.inner_text() == "Bruno Costa" and locator.last_resolution.source == MEMORY


def test_an_icon_button_whose_text_became_its_label_keeps_its_name():
    remembered = Fingerprint.from_dict({"tag": "a", "text": "Add child page", "href": "/pages/3/add/"})
    live = Fingerprint.from_dict({"tag": "a", "aria_label": "Add child page", "href": "/pages/3/add/"})
    assert similarity(remembered, live) == 1.0
