"""The cold path: the locator scores the live page for the name, the failed selector and the step
before the AI is asked, and heals only on a clear winner."""

import pytest

from tervana_framework.core.healing.element_locator import ElementLocator, ElementNotFoundError
from tervana_framework.core.healing.page_objects import PageObject, PageObjects
from tervana_framework.core.shared.settings import page_first_healing

BOOKS = """<style>.icon { display: inline-block; width: 16px; height: 16px }</style>
<header><a href="/">Home</a><a href="/logout">Log out</a></header>
<nav aria-label="breadcrumb"><ol><li><a href="/">Home</a></li><li><a href="/books/">Books</a></li></ol></nav>
<h1>Select book to change</h1>
<div id="toolbar"><jp-button aria-label="Upload" title="Upload books"><span class="icon"></span></jp-button></div>
<table>
  <thead><tr><th><input type="checkbox" id="select-all"></th><th><a href="?o=1">Title</a></th><th></th></tr></thead>
  <tbody>
    <tr><td><input type="checkbox" name="pk" value="7"></td><td>Dune</td><td><button>Delete</button></td></tr>
    <tr><td><input type="checkbox" name="pk" value="9"></td><td>Emma</td><td><button>Delete</button></td></tr>
  </tbody>
</table>
<div id="filter-panel"><h3>By genre</h3>
  <ul><li><a href="?genre=1">Fantasy</a></li><li><a href="?genre=2">Science fiction</a></li></ul>
</div>
<details><summary>More details</summary><p>Hidden until opened</p></details>
"""


class NoAnswer:
    """An enabled healer whose AI finds nothing: whatever heals, the page-first path healed it."""

    enabled = True

    def __init__(self):
        self.asked, self.registered = 0, []

    def attempt_heal(self, *args):
        self.asked += 1
        return None

    def _register_healing(self, **entry):
        self.registered.append(entry)


# An admin page with the site's sidebar, a title kept for screen readers, a sortable table, a
# documentation section with its permalink and the sidebar's contents link to it.
ADMIN = """<style>.sr-only { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0) }</style>
<aside class="sidebar"><form role="search"><input name="q" aria-label="Search site">
  <button type="submit" aria-label="Search">&#128269;</button></form>
  <nav><a href="#overdue-loans">Overdue loans</a><a href="#lend">Lend a book</a></nav></aside>
<main>
  <header><h1 class="sr-only">Users</h1>
    <button class="panel-toggle" aria-label="Toggle checks">&#10003;</button>
    <form class="search"><label for="id_q">Search term</label><input id="id_q" name="q" placeholder="Search…"></form>
  </header>
  <div class="tabs"><div class="tabs-grid"><ul class="tabs-list"><li><a href="/">Home</a></li>
    <li><a href="/guide/">Guide</a></li></ul></div></div>
  <div class="lead"><p>Books of the library. Filter by genre or search by title.</p></div>
  <table><thead><tr><th class="name">Name</th>
    <th class="last-login"><a href="?o=login" title="Sort by 'Last login'">Last login</a></th></tr></thead>
  <tbody>
    <tr><td>Ana</td><td>Today <button aria-label="More options for 'Ana'">...</button></td></tr>
    <tr><td>Bruno</td><td>Never <button aria-label="More options for 'Bruno'">...</button></td></tr>
  </tbody></table>
  <section id="overdue-loans"><h2>Overdue loans <a class="headerlink" href="#overdue-loans"
    title="Link to this heading">#</a></h2><p>Loans past their date.</p></section>
  <section id="lend"><h2>Lend a book <a class="headerlink" href="#lend" title="Link to this heading">#</a></h2>
    <p>Pick a reader.</p></section>
</main>
"""


def locate(page, name, selector, action, step="", html=BOOKS, page_name="books"):
    page.set_content(html)
    healer = NoAnswer()
    pages = PageObjects({page_name: PageObject(page_name, elements={name: selector})})
    locator = ElementLocator(page, pages, healer=healer, timeout_ms=1000)
    locator.page_first = True
    locator.set_healing_context(step_text=step)
    return locator, healer, locator.locate(f"{page_name}.{name}", action)


@pytest.mark.parametrize("name, selector, action, step, expected", [
    ("page_title", "#page-title", "text", "Then the page title says so", "h1"),
    ("genre_filter", "#genre-filter a", "click", 'When I filter by "Science fiction"',
     "#filter-panel li:nth-of-type(2) a"),
    ("breadcrumb_home_link", "ol.crumbs a.home", "click", "When I go home", "nav li:nth-of-type(1) a"),
    ("delete_book_button", "#delete-9", "click", 'When I delete the book "Emma"', "tbody tr:nth-of-type(2) button"),
    ("first_row_checkbox", "#action-toggle-0", "click", "When I tick the first row", "tbody tr:nth-of-type(1) input"),
    ("upload_button", "button#upload", "click", "When I upload a book", "jp-button"),
    ("more_details_link", "a#more-details", "click", "When I open the details", "summary"),
], ids=["title-is-h1", "filter-panel-by-quote", "breadcrumb", "row-by-step", "first-row",
        "web-component", "a-became-summary"])
def test_role_words_and_the_step_pick_the_element(page, name, selector, action, step, expected):
    locator, healer, found = locate(page, name, selector, action, step)
    assert found.evaluate("(e, sel) => e === document.querySelector(sel)", expected), locator.last_resolution
    assert locator.last_resolution.source == "page" and healer.asked == 0
    assert healer.registered[0]["suggested_selector"] == locator.last_resolution.selector


@pytest.mark.parametrize("name, selector, action, step, expected", [
    ("page_title", "h1#header-title", "text", 'Then the page title is "Users"', "h1.sr-only"),
    ("search_users_box", "input[placeholder='Search users']", "fill", 'When I search users for "ana"', "#id_q"),
    ("last_login_column", "//th[normalize-space()='Last Login']", "text", 'Then the table has a "Last login" column',
     "th.last-login"),
    ("overdue_permalink", "//a[@title='Permalink to this heading' and @href='#overdue-loans']", "click",
     'When I copy the link to the section "Overdue loans"', "a.headerlink"),
    ("description", "#content > div[style='float:left']", "text", 'Then the page describes "Books of the library"',
     "div.lead"),
    ("checks_toggle", "button.slim-header[aria-label='Toggle checks']", "click", "When I open the checks",
     "button.panel-toggle"),
    ("tabs_bar", "div.tabs__inner", "text", 'Then the tabs show "Home" and "Guide"', "div.tabs-grid"),
], ids=["title-for-screen-readers", "page-subject-word", "last-is-the-column-text", "permalink-by-its-title",
        "paragraph-opening-with-the-quote", "toggle-button", "bar-of-the-tag-named"])
def test_the_admin_page_element_is_found(page, name, selector, action, step, expected):
    locator, healer, found = locate(page, name, selector, action, step, ADMIN, "UsersPage")
    assert found.evaluate("(e, sel) => e === document.querySelector(sel)", expected), locator.last_resolution
    assert locator.last_resolution.source == "page" and healer.asked == 0



# An edit form in a shown tab pane, whose group chooser is a scripted widget drawn after the
# <select> it hides; the form's label still names the hidden select.
CHOOSER = """<style>.hidden-accessible { position: absolute; width: 1px; height: 1px; overflow: hidden;
  clip: rect(0 0 0 0) }</style>
<div class="tab-pane active"><form><table><tbody>
  <tr><td><label for="name">Name</label></td><td><input id="name" name="name" value="Ana"></td></tr>
  <tr><td><label for="contact_group">Group</label></td>
    <td><select id="contact_group" class="hidden-accessible" aria-hidden="true" tabindex="-1">
        <option>Customers</option><option selected>Colleagues</option></select><span class="chooser">
      <span class="selection"><span class="chooser-selection" role="combobox" tabindex="0"
        aria-labelledby="chooser-contact_group-value"><span class="chooser-value" id="chooser-contact_group-value"
          role="textbox" aria-readonly="true" title="Colleagues">Colleagues</span></span></span></span></td></tr>
</tbody></table></form></div>
"""


@pytest.mark.parametrize("name, selector, action, step, expected", [
    ("group_select", "#s2id_contact_group a.select2-choice", "click", "When I open the group chooser",
     "[role=combobox]"),
    ("selected_group", "#select2-chosen-1", "text", 'Then the selected group is "Colleagues"', ".chooser-value"),
], ids=["chooser-opened", "chosen-value"])
def test_a_widget_standing_in_for_a_hidden_select_is_named_by_its_label(page, name, selector, action, step,
                                                                        expected):
    locator, healer, found = locate(page, name, selector, action, step, CHOOSER, "ContactEditPage")
    assert found.evaluate("(e, sel) => e === document.querySelector(sel)", expected), locator.last_resolution
    assert locator.last_resolution.source == "page" and healer.asked == 0


# A search form laid out as a table of labelled rows, under a table's tabs: its name, and the
# drop action at the far end.
SEARCH_FORM = """<ul class="nav-tabs"><li><a class="nav-link active" href="/customers/">customers</a></li>
  <li><a class="nav-link" href="/customers/content/">Content</a></li>
  <li class="ms-auto"><a class="nav-link text-danger" href="/customers/drop/">Drop</a></li></ul>
<form><table><tbody>
  <tr><th>All text:</th><td><input name="@search_text"></td></tr>
  <tr><th>Title:</th><td><input id="title" name="title"></td></tr>
  <tr><th>ID:</th><td><input id="id" name="id"></td></tr>
</tbody></table><input type="submit" value="Search"></form>
"""


@pytest.mark.parametrize("name, selector, action, step, expected", [
    # the text to type is on no page: it picks no row, and a field to filter by needs no filter panel
    ("title_filter", "//td[@class='content']//input[@name='title']", "fill", 'When I search for issues titled "Safari"',
     "#title"),
    # the step's verb is the name's: the control that does it, not the tab that shows the quoted table
    ("drop_table_tab", "ul.nav-tabs > li.ml-auto > a[href='/customers/drop/']", "click",
     'When I drop the table "customers"', "a.text-danger"),
], ids=["typed-value-and-filter-field", "the-steps-verb-on-the-control"])
def test_the_search_form_and_tabs_element_is_found(page, name, selector, action, step, expected):
    locator, healer, found = locate(page, name, selector, action, step, SEARCH_FORM, "TablePage")
    assert found.evaluate("(e, sel) => e === document.querySelector(sel)", expected), locator.last_resolution
    assert locator.last_resolution.source == "page" and healer.asked == 0


# A shop's dashboard: products by title and UPC under sortable headings, the members' list with a
# form to add one, and the storefront's cards.
SHOP = """<form class="search"><input name="q" aria-label="Search models"><button aria-label="Search">&#128269;</button></form>
<table><thead><tr><th></th><th><a href="?sort=title">Title</a></th><th><a href="?sort=upc">UPC</a></th></tr></thead>
<tbody><tr><td><input type="checkbox"></td><td><a href="/products/1/">Kenya AA Beans 250g</a></td><td>COF-KEN-250</td></tr>
  <tr><td><input type="checkbox"></td><td><a href="/products/2/">Colombia Huila Beans 250g</a></td><td>COF-COL-250</td>
  </tr></tbody></table>
<ul class="members"><li>Ana Ruiz</li><li>Bruno Costa</li></ul>
<details open><summary>Add a member</summary><input name="member" aria-label="Name">
  <button class="lg primary">Add member</button></details>
<div class="cards"><article class="card"><h3>Kettle</h3><button>Add to cart</button></article>
  <article class="card"><h3>Teapot</h3><button>Add to cart</button></article></div>
"""


@pytest.mark.parametrize("name, selector, step, expected", [
    # the quoted UPC picks the row: its product link, not the column's heading that says UPC
    ("product_by_upc_link", "//tr[td[2][normalize-space()='COF-KEN-250']]/td[1]/a",
     'When I open the product with UPC "COF-KEN-250"', "tbody tr:nth-of-type(1) a"),
    # what is being added is named by the step before the page shows it
    ("add_member_button", "div.gap > button.lg.primary", 'When I add the member "Marta Gil"', "button.primary"),
], ids=["quote-picks-the-row", "quote-names-what-is-added"])
def test_the_quote_picks_the_row_or_names_what_is_made(page, name, selector, step, expected):
    locator, healer, found = locate(page, name, selector, "click", step, SHOP, "DashboardProductListPage")
    assert found.evaluate("(e, sel) => e === document.querySelector(sel)", expected), locator.last_resolution
    assert locator.last_resolution.source == "page" and healer.asked == 0


@pytest.mark.parametrize("name, selector, step", [
    ("add_to_cart_button", "//article[h3='Notebook']//button", 'When I add "Notebook" to the cart'),
    # the page shows "clear" nowhere, but the step's verb says what the control did: it is gone
    ("clear_search_button", "button[data-test-id='clear-button']", "When I clear the search"),
], ids=["card-gone", "the-steps-verb-gone"])
def test_the_shops_removed_control_is_not_healed_to_a_neighbour(page, name, selector, step):
    with pytest.raises(ElementNotFoundError, match="found no replacement"):
        locate(page, name, selector, "click", step, SHOP, "ShopPage")


def test_an_icon_button_is_named_by_its_test_id_and_does_the_steps_verb(page):
    # "clear" is on the button's test id only; "search" is what it clears, said by the form around it
    html = """<form class="search"><input type="search" name="q" aria-label="Search runs">
      <span class="suffix"><button type="button" data-test-id="clear-button">&#10005;</button></span></form>
      <button type="submit">Search</button>"""
    locator, healer, found = locate(page, "clear_search_button", "//button[span[text()='Clear']]", "click",
                                    "When I clear the run search", html, "RunsPage")
    assert found.get_attribute("data-test-id") == "clear-button", locator.last_resolution
    assert locator.last_resolution.source == "page" and healer.asked == 0

# An order's page: the submit inputs of its forms became buttons showing the same texts.
ORDER = """<form id="lines"><select name="line_action"><option>Change status</option></select>
  <button type="submit" class="btn">Go!</button></form>
<form id="status"><select name="status"><option>Shipped</option></select><button type="submit">Change status</button></form>
<form id="notes"><textarea name="note"></textarea><button type="submit">Save note</button></form>"""


@pytest.mark.parametrize("selector, expected", [
    ("input[type=submit][value='Go!']", "#lines button"),  # the text the selector named it by is kept
    ("input[type=submit][value='Apply']", None),            # nothing shows it, nor the step's verb
], ids=["same-text", "text-gone"])
def test_a_control_still_showing_the_text_its_selector_named_is_healed_whatever_the_tester_called_it(
        page, selector, expected):
    step = "When I apply the action to the selected lines"
    if expected is None:
        with pytest.raises(ElementNotFoundError, match="found no replacement"):
            locate(page, "apply_line_action_button", selector, "click", step, ORDER, "OrderPage")
        return
    locator, healer, found = locate(page, "apply_line_action_button", selector, "click", step, ORDER, "OrderPage")
    assert found.evaluate("(e, sel) => e === document.querySelector(sel)", expected), locator.last_resolution
    assert locator.last_resolution.source == "page" and healer.asked == 0


# A user search and a password change, their layout redone: the fields kept their ids, the cells
# around them lost their classes, and the site's own search sits in the header.
ACCOUNTS = """<header><form action="/search"><input id="search-text" name="q"></form></header>
<form action="user"><table class="form"><tr><th colspan="3">Search for users</th></tr>
  <tr><th>Username</th><td><input id="username" name="username"></td>
  <td><input type="submit" value="Search"></td></tr></table></form>
<form action="user7"><table class="form">
  <tr><th>Password</th><td><input type="password" id="password" name="password"></td></tr>
  <tr><th>Confirm password</th><td><input type="password" id="confirm" name="@confirm@password"></td></tr>
</table></form>"""


@pytest.mark.parametrize("name, selector, step, expected", [
    # broken by the cell around it: the id still names the field
    ("username_search_field", "td.content input#username", 'When I look for the user "diego"', "#username"),
    # the id alone is the plain password field's now, not the name it tested: the words decide
    ("confirm_password_field", "input#password[name='@confirm@password']", "When I confirm the new password",
     "#confirm"),
], ids=["id-kept", "id-kept-name-lost"])
def test_a_field_keeping_the_id_its_selector_named_is_the_field(page, name, selector, step, expected):
    locator, healer, found = locate(page, name, selector, "fill", step, ACCOUNTS, "UserListPage")
    assert found.evaluate("(e, sel) => e === document.querySelector(sel)", expected), locator.last_resolution
    assert locator.last_resolution.source == "page" and healer.asked == 0


# A book's details, laid out as a table of its fields, and its edit form.
BOOK = """<div class="card"><div class="card-body"><table class="table">
  <tr><td>Title</td><td>Cien años de soledad</td></tr><tr><td>Author</td><td><a href="/authors/2">García Márquez</a></td></tr>
  <tr><td>Genre</td><td>Novel</td></tr></table></div>
  <div class="card-footer"><a href="/books/3/edit" class="btn btn-primary">Edit</a>
  <a href="#" class="btn btn-danger" data-bs-toggle="modal">Delete</a></div></div>
<form><div class="mb-3 row"><label for="title" class="form-label col-sm-2 required-label">Title</label>
  <div class="col-sm-10"><input id="title" name="title" class="form-control"></div></div>
  <div class="mb-3 row"><label for="pages" class="form-label col-sm-2">Pages</label>
  <div class="col-sm-10"><input id="pages" name="pages" class="form-control"></div></div></form>"""


@pytest.mark.parametrize("name, selector, action, step, expected", [
    # the quote is the book's title in its details, not a row holding the button
    ("delete_book_button", ".card-footer .col-md-1 > a.btn-danger", "click",
     'Cuando borro el libro "Cien años de soledad"', "a.btn-danger"),
    # a name ending in label names the label, not a title; the field it labels shows no text
    ("title_label", "//label[@class='form-label col-sm-2 col-form-label' and @for='title']", "text",
     'Then the first field is labelled "Title"', "label[for=title]"),
], ids=["details-table-row", "field-label"])
def test_the_book_page_element_is_found(page, name, selector, action, step, expected):
    locator, healer, found = locate(page, name, selector, action, step, BOOK, "BookPage")
    assert found.evaluate("(e, sel) => e === document.querySelector(sel)", expected), locator.last_resolution
    assert locator.last_resolution.source == "page" and healer.asked == 0


# A study dashboard redrawn by its next release: rows led by their numbers, icon buttons and a
# switch with a reworded label.
STUDIES = """<table><tbody>
  <tr><td>1. lightgbm-churn</td><td>Minimize</td><td><button aria-label="delete study">&#128465;</button></td></tr>
  <tr><td>4. resnet18-lr-search</td><td>Minimize</td><td><button aria-label="delete study">&#128465;</button></td></tr>
</tbody></table>
<table><tbody>
  <tr><td>2</td><td>Complete</td><td>0.874</td><td><a title="Trial details" href="?numbers=2">&#128279;</a></td></tr>
  <tr><td>3</td><td>Complete</td><td>0.881</td><td><a title="Trial details" href="?numbers=3">&#128279;</a></td></tr>
</tbody></table>
<fieldset><label><input type="checkbox" checked> Log y scale</label>
  <label><input type="checkbox" value="enable" checked> Include PRUNED trials</label></fieldset>
<div role="button"><span>Trial 5</span> <span class="chip">Best Trial</span></div>
<div role="button"><span>Trial 6</span></div>"""


@pytest.mark.parametrize("name, selector, action, step, expected", [
    # the 18 in the quoted study's name is no ordinal: the row the step names shows it
    ("delete_resnet_button", "//tr[td/a[text()='resnet18-lr-search']]//button[@aria-label='delete study']",
     "click", 'When I delete the study "resnet18-lr-search"', "tr:nth-of-type(2) button"),
    # trial 3's row is the one led by its number
    ("trial_3_details_button", "//tr[td[text()='3']]//button[@aria-label='expand row']", "click",
     "When I open the details of trial 3", "a[href='?numbers=3']"),
    # a box ticked to filter by need not sit in a filter panel
    ("pruned_filter_checkbox", "//label[span[text()='Pruned']]//input", "click",
     'When I untick "Pruned" in the history filter', "input[value=enable]"),
], ids=["number-in-quoted-name", "row-led-by-number", "filter-checkbox"])
def test_the_study_dashboard_element_is_found(page, name, selector, action, step, expected):
    locator, healer, found = locate(page, name, selector, action, step, STUDIES, "StudyPage")
    assert found.evaluate("(e, sel) => e === document.querySelector(sel)", expected), locator.last_resolution
    assert locator.last_resolution.source == "page" and healer.asked == 0


def test_a_text_its_selector_named_does_not_stand_in_for_the_number_the_name_gives(page):
    # trial 11 was pruned: the one "Best Trial" chip left is trial 5's
    with pytest.raises(ElementNotFoundError, match="found no replacement"):
        locate(page, "trial_11_best_trial_chip",
               "//div[@role='button'][.//span[text()='Trial 11']]//span[text()='Best Trial']", "text",
               'Then the trial 11 is marked "Best Trial"', STUDIES, "TrialListPage")

# A data app's page drawn by its framework: a grid of rows made of columns that hold one widget
# each, behind a heading row; a heading and a figure in wrappers with generated classes; boxes and
# radios drawn by their labels over hidden inputs; a chooser; a form's submit button.
WIDGETS = """<style>.box-input { position: absolute; opacity: 0; width: 1px; height: 1px; overflow: hidden }</style>
<div data-testid="heading" class="stHeading"><div data-testid="stMarkdown" class="st-emotion-cache-r44huj e1hznt4w0">
  <div data-testid="stHeadingWithActions" class="st-emotion-cache-gf1xsr e1hznt4w2"><h1 id="27-inch-monitor">27-inch monitor<span>
  <a href="#27-inch-monitor"><svg width="16" height="16"><path d="M1 1h14v14H1z"></path></svg></a></span></h1></div></div></div>
<div data-testid="metric"><label data-testid="metricLabel"><div class="css-cache-1wivap"><p>Products</p></div></label>
  <div data-testid="metricValue" class="css-cache-1xarl3l"><div class="css-cache-1wivap"> 12 </div></div></div>
<div class="blocks">
  <div class="block-row"><div class="hblock"><div class="col"><div><p>Product</p></div></div>
    <div class="col"><div><p>Category</p></div></div><div class="col"><div><p>Stock</p></div></div></div></div>
  <div class="block-row"><div class="hblock"><div class="col"><div><p>Mechanical keyboard (KB-101)</p></div></div>
    <div class="col"><div><p>Peripherals</p></div></div>
    <div class="col"><div class="button-wrap"><button data-testid="baseButton-secondary"><div><p>Restock</p></div></button></div></div></div></div>
  <div class="block-row"><div class="hblock"><div class="col"><div><p>Studio headphones (HD-330)</p></div></div>
    <div class="col"><div><p>Audio</p></div></div>
    <div class="col"><div class="button-wrap"><button data-testid="baseButton-secondary"><div><p>Restock</p></div></button></div></div></div></div>
</div>
<div><div class="sel-wrap"><input role="combobox" aria-haspopup="listbox" aria-autocomplete="list"
  aria-label="Selected All categories. Category"></div></div>
<div data-testid="checkbox"><label class="bw-a bw-b"><span class="bw-box"></span>
  <input type="checkbox" class="box-input" aria-label="In stock only"><div>In stock only</div></label></div>
<div role="radiogroup" aria-label="Visibility">
  <label class="bw-r"><div class="bw-dot"></div><input type="radio" class="box-input"><div><p>Published</p></div></label>
  <label class="bw-r"><div class="bw-dot"></div><input type="radio" class="box-input"><div><p>Hidden</p></div></label></div>
<style>.tab { cursor: pointer; display: inline-block; padding: 4px }</style>
<div id="order-tabs"><div class="tab tab--selected"><span>Items</span></div><div class="tab"><span>Shipping</span></div>
  <div class="tab"><span>History</span></div></div>
<div class="dropdown-wrapper"><button id="new-product" type="button" aria-haspopup="listbox"><span>Choose a product</span>
  </button></div>
<span class="dropdown-trigger"><span>Shipped</span><a class="dropdown-clear" aria-label="Clear selection">&times;</a></span>
<form><input aria-label="Price"><div data-testid="formSubmit">
  <button kind="secondaryFormSubmit" class="css-cache-7ym5gk"><div><p>Save changes</p></div></button></div></form>"""


@pytest.mark.parametrize("name, selector, action, step, expected", [
    # the row is the grid's row, not the column holding just the button; the button's test id
    # words are no contradiction of the product the step quotes
    ("restock_keyboard_button",
     "//p[text()='Mechanical keyboard (KB-101)']/ancestor::div[@data-testid='stHorizontalBlock']//button[text()='Restock']",
     "click", 'When I restock the product "Mechanical keyboard"', ".block-row:nth-of-type(2) button"),
    # the heading inside wrappers whose generated classes are closer to the failed one's
    ("product_name_heading", "h1[id='27-inch-monitor'] span.st-emotion-cache-10trblm", "text",
     'Then the product page is titled "27-inch monitor"', "h1"),
    # the value box its test id named, not the number's div inside it
    ("products_metric",
     "//div[@data-testid='metric-container'][label[div[text()='Products']]]/div[@data-testid='metricValue']",
     "text", 'Then the "Products" figure shows "12"', "[data-testid=metricValue]"),
    # a chooser clicked open to filter by
    ("category_filter", "div.row-widget.stSelectbox input[role=combobox]", "click",
     'When I filter the products by the category "Audio"', "input[role=combobox]"),
    # a box and a radio drawn by their labels over hidden inputs
    ("in_stock_checkbox", "[data-testid=stCheckbox] label[data-baseweb=checkbox]", "click",
     "When I show only the products in stock", "[data-testid=checkbox] label"),
    ("hidden_radio", "div.row-widget.stRadio label:has-text('Hidden')", "click",
     'When I set the visibility to "Hidden"', "label:nth-of-type(2)"),
    # "Save changes" does what the name asks: its other doing word says to what
    ("save_button", "button[kind=formSubmit]", "click", "When I save the product", "[data-testid=formSubmit] button"),
    # a tab drawn by a plain block with a pointer; an anchor with no target named as a button
    ("shipping_tab", "div.jsx-2137964197.tab:nth-child(2)", "click", 'When I open the "Shipping" tab',
     "#order-tabs .tab:nth-of-type(2)"),
    ("clear_status_button", "span.Select-clear-zone[title='Clear value']", "click", "When I clear the status filter",
     "a.dropdown-clear"),
    # the option a step chooses is shown once the chooser is open: no sign the chooser is gone
    ("product_dropdown", "input#new-product", "click", 'When I choose the product "Mini pump (PU-MIN)"',
     "#new-product"),
], ids=["grid-row-button", "heading-in-wrappers", "value-box-by-test-id", "chooser-filter", "label-drawn-checkbox",
        "label-drawn-radio", "save-changes", "pointer-tab", "anchor-button", "chosen-option-not-shown"])
def test_the_data_app_element_is_found(page, name, selector, action, step, expected):
    locator, healer, found = locate(page, name, selector, action, step, WIDGETS, "ProductsPage")
    assert found.evaluate("(e, sel) => e === document.querySelector(sel)", expected), locator.last_resolution
    assert locator.last_resolution.source == "page" and healer.asked == 0

# A load test's failures and exceptions, listed in tables whose cells lost their classes.
FAILURES = """<style>#failures th { cursor: pointer }</style>
<table id="failures"><thead><tr><th># Fails</th><th>Method</th><th>Name</th><th>Message</th></tr></thead>
<tbody><tr><td>8</td><td>GET</td><td>/api/stock</td><td>HTTPError('404 Client Error: Not Found')</td></tr>
  <tr><td>2</td><td>POST</td><td>/checkout</td><td>CatchResponseError('Payment gateway timeout')</td></tr></tbody></table>
<table id="exceptions"><thead><tr><th>Count</th><th>Message</th><th>Traceback</th></tr></thead>
<tbody><tr><td>11</td><td>'review_id'</td><td>File "locustfile.py", line 54, in review</td></tr>
  <tr><td>3</td><td>'stock_level'</td><td>File "locustfile.py", line 61, in stock</td></tr></tbody></table>
<div class="row"><div class="card stat-card"><div class="subtitle">Open</div><div class="text-h5">5</div></div>
  <div class="card stat-card"><div class="subtitle">Done</div><div class="text-h5">7</div></div></div>
<div class="text-h6">Open tasks</div>"""


@pytest.mark.parametrize("name, selector, step, expected", [
    # a message the step quotes, in a table cell; "checkout" is what it is about, not what it does
    ("checkout_failure_message", "#errors tbody tr:nth-child(2) td:nth-child(4)",
     'Then the failure of "/checkout" says "Payment gateway timeout"', "#failures tbody tr:nth-of-type(2) td:nth-of-type(4)"),
    # a count is the row's number, not its other cells
    ("review_id_count", "#exceptions tbody tr:first-child td.occurrences",
     "Then the exception \"'review_id'\" occurred several times", "#exceptions tbody tr:nth-of-type(1) td:nth-of-type(1)"),
    # a figure is the card's number, not the card, its label or a heading of the same words
    ("open_tasks_figure", "//div[@class='nicegui-row']/div[contains(@class,'stat-card')][1]/div[@class='text-h5']",
     'Then the "Open" figure shows "5"', ".stat-card .text-h5"),
], ids=["quoted-message-in-a-cell", "count-cell", "figure-in-a-card"])
def test_the_load_test_text_is_read(page, name, selector, step, expected):
    locator, healer, found = locate(page, name, selector, "text", step, FAILURES, "FailuresPage")
    assert found.evaluate("(e, sel) => e === document.querySelector(sel)", expected), locator.last_resolution
    assert locator.last_resolution.source == "page" and healer.asked == 0


def test_a_column_heading_drawn_clickable_is_what_sorts(page):
    locator, healer, found = locate(page, "sort_by_fails", "th.stats_label[data-sortkey='num_failures']", "click",
                                    "When I sort the statistics by the number of fails", FAILURES, "StatisticsPage")
    assert found.evaluate("e => e === document.querySelector('#failures th')"), locator.last_resolution
    assert locator.last_resolution.source == "page" and healer.asked == 0


@pytest.mark.parametrize("name, selector, action, step", [
    # the page's own search form is gone; the sidebar's search is another one
    ("search_button", "input.button[type='submit'][value='Search']", "click", "When I press Search"),
    # the quoted row is gone; the other rows' buttons are look-alikes
    ("more_options_button", "button[aria-label=\"More options for 'Carla'\"]", "click",
     'When I open the options of "Carla"'),
    # the quoted row is gone; its column's header still says what the cell was
    ("last_login_cell", "//td[normalize-space()='Yesterday']", "text", 'Then "Carla" last logged in "Yesterday"'),
], ids=["search-of-the-sidebar", "row-gone", "row-gone-column-header"])
def test_a_look_alike_of_a_removed_element_is_left_to_the_ai(page, name, selector, action, step):
    with pytest.raises(ElementNotFoundError, match="found no replacement"):
        locate(page, name, selector, action, step, ADMIN, "UsersPage")


@pytest.mark.parametrize("html, name, selector, action, step, gone", [
    (BOOKS, "delete_book_button", "#delete-11", "click", 'When I delete the book "Rebecca"', True),
    # a field's value is shown too: the text step reads it
    ('<label>Status <textarea id="status"></textarea></label>'
     '<script>document.querySelector("textarea").value = "Available"</script>',
     "status_field", "#book-status textarea", "text", 'Then the status is "Available"', False),
    # a collapsed menu's item is on the page, to be opened by the step
    (BOOKS.replace("</table>", '</table><div hidden><a href="/books/11/">Rebecca</a></div>'),
     "rebecca_link", "#book-11", "click", 'When I open the book "Rebecca"', False),
], ids=["row-gone", "field-value-shown", "hidden-item-shown"])
def test_a_quote_the_page_shows_nowhere_names_an_element_no_source_is_asked_for(page, html, name, selector, action,
                                                                              step, gone):
    page.set_content(html)
    healer = NoAnswer()
    locator = ElementLocator(page, PageObjects({"books": PageObject("books", elements={name: selector})}),
                             healer=healer, timeout_ms=500)
    locator.page_first = True
    locator.set_healing_context(step_text=step)
    with pytest.raises(ElementNotFoundError, match="found no replacement") as raised:
        locator.locate(f"books.{name}", action)
    assert ("which the page shows nowhere" in str(raised.value)) is gone
    assert (healer.asked == 0) is gone


def test_a_removed_button_is_not_healed_to_the_breadcrumb_link_of_the_same_name(page):
    html = """<nav aria-label="breadcrumb"><ol><li><a href="/">Home</a></li><li><a href="/search/">Search</a></li></ol></nav>
      <h1>Search</h1><p>No results.</p>"""
    with pytest.raises(ElementNotFoundError, match="found no replacement"):
        locate(page, "search_button", "input.button[value='Search']", "click", "When I press the search button",
               html, "SearchPage")


@pytest.mark.parametrize("name, selector, step", [
    ("delete_book_button", "#delete-9", "When I delete a book"),      # two rows, no word of either
    ("genre_filter", "#genre-filter a", "When I filter the books"),  # two filter links alike
    ("archive_button", "#archive", "When I archive the book"),       # nothing of the kind on the page
])
def test_without_a_clear_winner_the_ai_is_asked(page, name, selector, step):
    with pytest.raises(ElementNotFoundError, match="found no replacement"):
        locate(page, name, selector, "click", step)


@pytest.mark.parametrize("provider, switch, on", [
    ("local", "", True), ("LOCAL", "false", True), ("gemini", "", False), ("", "", False),
    ("openai", "true", True), ("openai", "TRUE", True), ("openai", "nonsense", False),
])
def test_page_first_is_on_with_the_local_provider_or_when_asked(monkeypatch, provider, switch, on):
    monkeypatch.setenv("AI_PROVIDER", provider)
    monkeypatch.setenv("SELF_HEALING_PAGE_FIRST", switch)
    assert page_first_healing() is on


# A task list behind an open modal dialog, which takes the page's clicks and keys.
DIALOG = """<input id="search" aria-label="Search tasks by title">
<div role="dialog" aria-modal="true"><h2>New task</h2><label>Title <input id="task-title"></label>
  <button>Cancel</button><button>Create task</button></div>"""


class AnswersBehind(NoAnswer):
    def attempt_heal(self, *args):
        self.asked += 1
        return "#search"


def test_with_a_modal_dialog_open_its_controls_are_the_candidates(page):
    locator, healer, found = locate(page, "title_input", "input[list='23-datalist']", "fill",
                                    'When I enter the task title "Update the privacy policy"', DIALOG, "NewTaskDialog")
    assert found.evaluate("e => e.id") == "task-title" and healer.asked == 0


def test_an_answer_behind_an_open_modal_dialog_is_refused(page):
    page.set_content(DIALOG)
    pages = PageObjects({"TasksPage": PageObject("TasksPage", elements={"search_box": "#q"})})
    locator = ElementLocator(page, pages, healer=AnswersBehind(), timeout_ms=1000)
    locator.set_healing_context(step_text='When I search for "report"')
    with pytest.raises(ElementNotFoundError, match="behind an open dialog"):
        locator.locate("TasksPage.search_box", "fill")


# A removed search button and a request panel: what a looser reading of pointers and wrappers
# would take.
LOOSER = """<div class="select" style="cursor: pointer; width: 200px; height: 30px" data-testid="runs-search-autocomplete"></div>
<div class="request-info" aria-label="request info"><pre>GET /api/books/2/</pre></div>"""


def test_a_block_drawn_with_a_pointer_is_no_control_by_its_test_id_alone(page):
    with pytest.raises(ElementNotFoundError, match="found no replacement"):
        locate(page, "search_button", "button[data-test-id='search-button']", "click", "When I press Search",
               LOOSER, "ExperimentRunsPage")


def test_a_wrapper_keeping_the_class_its_selector_named_is_the_one_read(page):
    locator, healer, found = locate(page, "request_info_panel", ".request-info[style*='clear']", "text",
                                    'Then the request shows "GET /api/books/2/"', LOOSER, "BookDetailPage")
    assert found.evaluate("e => e.className") == "request-info", locator.last_resolution
