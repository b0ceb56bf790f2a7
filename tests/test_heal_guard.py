"""The heal guard on live elements in headless Chromium: a healed selector that points at a
neighbour, the opposite control, a sibling field or a container is refused; the right element,
renamed, moved or in another language, is let through."""

import pytest

from tervana_framework.core.element_memory import fingerprint_of
from tervana_framework.core.healing.heal_guard import refusal

PAGE = """
<header id="top"><a href="/">Home</a><button id="menu">Menu</button></header>
<section id="account">
  <button id="delete-address" class="btn danger">Delete address</button>
  <button id="remove-acct" class="btn danger">Delete account</button>
  <button id="submit-order">Submit order</button>
  <button id="eliminar-direccion">Eliminar dirección</button>
  <button id="borrar-cuenta">Borrar cuenta</button>
  <button id="signin">Entrar</button>
</section>
<form id="address">
  <label for="street">Street</label><input id="street" name="street">
  <label for="line-2">Street (line 2)</label><input id="line-2" name="street2">
  <label for="city">City</label><input id="city" disabled>
  <input id="code" readonly aria-label="Postal code">
  <div id="notes" contenteditable="true"></div>
  <select id="country"><option>ES</option></select>
  <div id="size" role="combobox" aria-label="Size"></div>
  <button id="save">Save</button>
</form>
<fieldset><legend>Envío</legend><label for="ship_84">Código postal</label><input id="ship_84"></fieldset>
<fieldset><legend>Facturación</legend><label for="bill_12">Código postal</label><input id="bill_12"></fieldset>
<div id="card"><button id="only">Open card</button></div>
<input type="search" name="query" placeholder="Buscar productos">
<button id="pay3">Pay now</button>
<label id="terms-label"><input type="checkbox" id="terms"> Accept the terms</label>
<form id="signup">
  <label for="password">Password</label><input id="password" name="password" type="password">
  <input id="pwd" type="password" placeholder="Contraseña">
  <button id="delete-account">Delete account</button>
  <article><h3>Notebook</h3><button class="add">Add to cart</button></article>
</form>
<nav><a id="toc-find" href="#find">Catalogue.find(title)</a></nav>
<table><tr class="row1" id="user-row-7"><td>ana</td><td><button class="delete">Delete</button></td></tr></table>
<nav class="pager"><a href="?page=2" class="page">2</a></nav>
<table><tr><th class="status"><a href="?o=active" title="Sort by 'Active'">Active</a></th>
  <th class="name"><a href="?o=name" title="Sort by 'Name'">Name</a></th><th><a id="old-sort" title="Sort by 'Status'">Status</a></th></tr></table>
<input id="old-search" placeholder="Search users"><label for="id_q">Search term</label><input id="id_q" name="q">
"""


@pytest.fixture(scope="module")
def guard_page(browser):
    context = browser.new_context()
    page = context.new_page()
    page.set_content(PAGE)
    yield page
    context.close()


@pytest.mark.parametrize("action, element, failed, healed, reason", [
    # distinguishing words
    ("click", "delete_account", "#delete-account", "#delete-address", "'address' where 'account' was wanted"),
    ("click", "cancel_order", "#cancel-order", "#submit-order", "'submit' where 'cancel' was wanted"),
    ("click", "delete_account", "#btnDeleteAccount", "#eliminar-direccion", "where 'account' was wanted"),
    ("fill", "street2", "#street2", "#street", "the wanted element is number 2"),
    ("fill", "street", "#street-old", "#line-2", "the candidate is number 2"),
    ("fill", "billing_zip", "#billing-zip", "#ship_84", "'shipping' where 'billing' was wanted"),
    # the action cannot be taken on it
    ("fill", "email", "#email", "#save", "a fill needs an editable field, and this is <button id='save'>"),
    ("fill", "city", "#town", "#city", "is disabled"),
    ("fill", "postal_code", "#zip", "#code", "is read-only"),
    ("select", "country", "#land", "#street", "a select needs a <select>, listbox or combobox"),
    ("click", "save", "#save-old", "#address", "a click would land on <form id='address'>"),
    ("click", "menu", "#hamburger", "#top", "a click would land on <header id='top'>, a container of 2"),
    # the plainer sibling: it keeps some of the wanted words as written and lacks the one that
    # set the wanted element apart
    ("fill", "confirm_password_input", "#password-confirm", "#password", "it lacks 'confirm'"),
    ("click", "delete_account_permanently", "#delete-account-permanently", "#delete-account",
     "it lacks 'permanently'"),
    ("click", "delete_user_8", "#delete-8", "#user-row-7 button", "the wanted element is number 8"),
    ("click", "page_three_link", "#pager a.current", "a.page", "the wanted element is number 3"),
    ("click", "pagina_tres", "#pager a.current", "a.page", "the wanted element is number 3"),
], ids=["neighbour", "opposite", "spanish-neighbour", "sibling-field", "numbered-sibling", "other-section",
        "plainer-field", "plainer-button", "other-row", "number-word", "spanish-number-word",
        "fill-button",
        "disabled", "read-only", "select-input", "form", "header"])
def test_a_wrong_element_is_refused_with_its_reason(guard_page, action, element, failed, healed, reason):
    found = refusal(action, element, failed, fingerprint_of(guard_page.locator(healed)))
    assert found is not None and reason in found, found


@pytest.mark.parametrize("action, element, failed, healed", [
    ("click", "delete_account", "#delete-account", "#remove-acct"),
    ("click", "delete_account", "[data-testid='delete-account']", "#borrar-cuenta"),
    ("click", "login_button", "#btn-login-old", "#signin"),
    ("fill", "street2", "#address-line-2", "#line-2"),
    ("fill", "street", "#street-old", "#street"),
    ("fill", "billing_zip", "#billing-zip", "#bill_12"),
    ("fill", "notes", "#comments", "#notes"),
    ("select", "country", "#land", "#country"),
    ("select", "size", "#size-picker", "#size"),
    ("click", "open_card", "#card-open", "#card"),     # a wrapper of one control is still that control
    ("click", "terms", "#accept", "#terms-label"),
    ("text", "section_title", "#title", "#account"),   # reading text may take any element
    ("click", "pay_button", "#pay", "#pay3"),          # a number in the id alone is no ordinal
    ("fill", "search_box", "#q-old", "[name='query']"),  # "box" says what kind, like "field"
    ("fill", "password", "#password-old", "#pwd"),     # renamed: its words traded, none dropped
    ("fill", "password_input", "#pass", "#password"),
    ("click", "main_delete_account", "#main-delete-account", "#delete-account"),  # a word of place
    ("click", "add_notebook_to_cart", "#add-notebook", "article button.add"),  # named by its card
    # numbers that are no ordinals: zebra classes, row ids, list indexes
    ("click", "delete_user", "tr.row2 button.delete", "#user-row-7 button"),
    ("click", "delete_user", "//tr[@class='odd row2']//button", "#user-row-7 button"),
    ("click", "delete_user", "#delete-user-9", "#user-row-7 button"),
    ("click", "delete_button", "#user-row-3 .delete", "#user-row-7 button"),
    ("click", "delete_user_7", "#delete-7", "#user-row-7 button"),  # its row is number 7
    ("click", "page_two_link", "#pager a.current", "a.page"),       # a number written out
], ids=["renamed", "spanish", "synonym", "numbered", "plain", "section-field", "contenteditable", "select", "combobox",
        "wrapper", "label", "text", "versioned-id", "kind-word", "abbreviated", "kind-word-suffix", "place-word",
        "card", "zebra-class", "zebra-xpath", "index-in-id", "row-id", "row-number", "number-word"])
def test_the_right_element_passes(guard_page, action, element, failed, healed):
    assert refusal(action, element, failed, fingerprint_of(guard_page.locator(healed))) is None


@pytest.mark.parametrize("step, refused", [
    ("When I jump to the find method in the table of contents", True),
    ('When I jump to "Catalogue.find(title)" in the table of contents', False),  # the tester's own words
])
def test_an_element_whose_own_text_the_step_quotes_is_not_contradicted(guard_page, step, refused):
    found = refusal("click", "find_method_toc", "//a[contains(text(),'Catalogue.find')]",
                    fingerprint_of(guard_page.locator("#toc-find")), step_text=step)
    assert (found is not None) is refused, found


def test_an_element_unlike_its_remembered_fingerprint_is_refused(guard_page):
    remembered = fingerprint_of(guard_page.locator("#remove-acct"))
    assert refusal("click", "primary", "#primary", fingerprint_of(guard_page.locator("#remove-acct")),
                   remembered) is None
    found = refusal("click", "primary", "#primary", fingerprint_of(guard_page.locator("#signin")), remembered)
    assert found is not None and found.startswith("it resembles the remembered element only 0.")


def test_a_menu_button_turned_icon_keeps_its_name_through_its_aria_label(page):
    header = '<header id="top"><a href="/">Home</a>{}</header>'
    page.set_content(header.format('<button id="menu">Menu</button>'))
    menu = fingerprint_of(page.locator("#menu"))
    page.set_content(header.format('<button id="nav-toggle" aria-label="Menu">&#9776;</button>'))
    assert refusal("click", "menu", "#menu", fingerprint_of(page.locator("#nav-toggle")), menu) is None


def test_a_field_remembered_with_its_distinguishing_word_is_not_healed_to_its_plainer_sibling(page):
    signup = ('<label for="pw">Password</label><input id="pw" type="password">'
              '<label for="pw-again">Confirm password</label><input id="pw-again" type="password">')
    page.set_content(signup)
    confirm = fingerprint_of(page.locator("#pw-again"))
    page.set_content(signup.split("<label for=\"pw-again\"")[0])
    # The failed selector says nothing; the remembered label does.
    found = refusal("fill", "confirm_password", "input.second", fingerprint_of(page.locator("#pw")), confirm)
    assert found is not None and "it lacks 'confirm'" in found, found


@pytest.mark.parametrize("action, name, selector, before, after, refused", [
    ("fill", "search_users_box", "input[placeholder='Search users']",
     '<label for="id_q">Search term</label><input id="id_q" name="q" placeholder="Search users">',
     '<label for="id_q">Search term</label><input id="id_q" name="q" placeholder="Search…">', None),
    # alike in all but the title that named the page it leads to: another page's link
    ("click", "next_faq_button", "a.next[href='faq.html']", '<a class="next" href="faq.html" title="FAQ">Next</a>',
     '<a class="next" href="api.html" title="API reference">Next</a>', "it lacks 'faq'"),
    # a link to the same place, retitled: the remembered link itself
    ("click", "upgrade_permalink", "a[title='Permalink to this heading']",
     '<a class="headerlink" href="#upgrade" title="Permalink to this heading">¶</a>',
     '<a class="headerlink" href="#upgrade" title="Link to this heading">¶</a>', None),
    # "#" leads nowhere of its own: a plainer sibling may have it too
    ("click", "upgrade_permalink", "a[title='Permalink to this heading']",
     '<a class="headerlink" href="#" title="Permalink to this heading">¶</a>',
     '<a class="headerlink" href="#" title="Link to this heading">¶</a>', "it lacks 'permalink'"),
], ids=["own-id-kept", "no-id-alike", "own-target-kept", "no-target-alike"])
def test_the_remembered_element_reworded_keeping_its_id_or_target_is_not_its_plainer_sibling(page, action, name, selector,
                                                                                   before, after, refused):
    page.set_content(before)
    remembered = fingerprint_of(page.locator(selector))
    page.set_content(after)
    found = refusal(action, name, selector, fingerprint_of(page.locator("a, input")), remembered)
    assert found is None if refused is None else refused in (found or ""), found


@pytest.mark.parametrize("before, after, reason", [
    ('<button class="px-4 py-2 rounded">Sign up</button>', '<button class="ui button">Create account</button>', None),
    ('<a href="/session" class="btn">Cerrar sesión</a>', '<a href="/session" class="ui button">Salir</a>', None),
    ('<button class="btn-primary">Siguiente</button>', '<button class="next">Continuar</button>', None),
    ('<button class="px-4 py-2 rounded">Sign up</button>', '<button class="ui button">Cancel</button>',
     "it resembles the remembered element only"),
], ids=["reworded-button", "reworded-link", "spanish-synonym", "another-button"])
def test_a_control_reworded_to_the_same_meaning_keeps_its_resemblance(page, before, after, reason):
    layout = '<main><p>Intro</p><button>Help</button>{}</main>'
    page.set_content(layout.format(before))
    remembered = fingerprint_of(page.locator("main > :last-child"))
    page.set_content('<main><section>{}</section><button>Help</button></main>'.format(after))
    found = refusal("click", "primary", "#primary", fingerprint_of(page.locator("section > *")), remembered)
    assert found is None if reason is None else reason in found, found


@pytest.mark.parametrize("page_name, refused", [("", True), ("UsersPage", False)])
def test_a_word_of_the_page_objects_own_name_sets_nothing_apart(guard_page, page_name, refused):
    """search_users_box on UsersPage: the page shows the users, the box need not."""
    remembered = fingerprint_of(guard_page.locator("#old-search"))
    found = refusal("fill", "search_users_box", "input[placeholder='Search users']",
                    fingerprint_of(guard_page.locator("#id_q")), remembered, page_name=page_name)
    assert (found is not None) is refused, found


@pytest.mark.parametrize("healed, refused", [("th.status a", False), ("th.name a", True)])
def test_the_cell_around_a_renamed_link_carries_its_word(guard_page, healed, refused):
    """The Status column's sort link now says "Active"; its cell still says status."""
    remembered = fingerprint_of(guard_page.locator("#old-sort"))
    found = refusal("click", "status_sort_link", "a[title=\"Sort by 'Status' in ascending order.\"]",
                    fingerprint_of(guard_page.locator(healed)), remembered)
    assert (found is not None) is refused, found


@pytest.mark.parametrize("after, lacking", [
    ('<a href="/users/edit/3/">Bruno Costa</a>', False),    # the user's name now opens the edit form
    ('<a href="/users/3/history/">Bruno Costa</a>', True),  # another place: not the edit link
])
def test_a_links_destination_carries_the_word_it_does(page, after, lacking):
    row = '<table><tr><td><a href="/users/3/">Bruno Costa</a></td><td>{}</td></tr></table>'
    page.set_content(row.format('<a class="button" href="/users/3/">Edit</a>'))
    remembered = fingerprint_of(page.locator("td:last-child a"))
    page.set_content(row.format("").replace('<a href="/users/3/">Bruno Costa</a>', after))
    found = refusal("click", "edit_button", "//tr[.//a[text()='Bruno Costa']]//a[normalize-space()='Edit']",
                    fingerprint_of(page.locator("a")), remembered, floor=0.0)
    assert ("it lacks 'edit'" in (found or "")) is lacking, found


@pytest.mark.parametrize("tag, step, refused", [
    ("h1", 'Then the title shows "Riverside Library"', False),
    ("h1", "Then the title shows the library's name", True),
    ("p", 'Then the title shows "Riverside Library"', True),
], ids=["quoted-same-tag", "not-quoted", "quoted-other-tag"])
def test_the_step_quoting_a_retitled_element_outweighs_its_lost_resemblance(page, tag, step, refused):
    page.set_content('<h1 id="header-title">Welcome to the Riverside Library</h1>')
    remembered = fingerprint_of(page.locator("h1"))
    page.set_content(f'<header><{tag} class="w-h1 w-mt-0">Riverside Library</{tag}></header>')
    found = refusal("text", "page_title", "h1#header-title", fingerprint_of(page.locator(tag)), remembered,
                    step_text=step)
    assert (found is not None) is refused, found


@pytest.mark.parametrize("name, healed, refused", [
    ("first_row_delete", "tr:first-child a", False),        # a place among the rows, which no row shows
    ("primera_fila_borrar", "tr:first-child a", False),
    ("first_name_input", "#last-name", True),               # alone, first names the field
], ids=["first-row", "spanish-first-row", "first-name"])
def test_an_ordinal_beside_a_row_word_is_a_place_not_a_word_to_show(page, name, healed, refused):
    page.set_content('<table><tr><td><a id="btn-delete-/contacts/delete/7" class="btn">Delete</a></td></tr>'
                     '<tr><td><a id="btn-delete-/contacts/delete/9" class="btn">Delete</a></td></tr></table>'
                     '<label for="last-name">Last name</label><input id="last-name" name="last_name">')
    action = "fill" if name.endswith("input") else "click"
    found = refusal(action, name, "(//a[contains(@onclick,'execute_single_delete')])[1]",
                    fingerprint_of(page.locator(healed)))
    assert (found is not None) is refused, found


@pytest.mark.parametrize("failed, refused", [
    ("div#searchbox input[name='@search_text']", False),  # the page's own name said text
    ("div#searchbox input.quick", True),
], ids=["quoted-value-says-text", "nothing-says-text"])
def test_a_word_in_a_quoted_value_of_the_failed_selector_is_no_syntax(page, failed, refused):
    page.set_content('<form><input id="search-text" name="@search_text" type="search"></form>')
    found = refusal("fill", "quick_search_box", failed, fingerprint_of(page.locator("input")))
    assert (found is not None) is refused, found


@pytest.mark.parametrize("kept_id, refused", [("table-search", False), ("ember1234", True)],
                         ids=["own-id-kept", "generated-id"])
def test_the_remembered_field_keeping_its_own_id_is_not_contradicted_by_new_words(page, kept_id, refused):
    page.set_content(f'<aside id="sidebar"><input id="{kept_id}" placeholder="Filter tables"></aside>')
    remembered = fingerprint_of(page.locator("input"))
    page.set_content(f'<nav><input id="{kept_id}" class="form-control" placeholder="table name..."></nav>')
    found = refusal("fill", "table_filter_box", f"div.container > .row > #sidebar > #{kept_id}",
                    fingerprint_of(page.locator("input")), remembered)
    assert (found is not None) is refused, found


@pytest.mark.parametrize("failed, kept_id, refused", [
    ("div.container > .row > #sidebar > #table-search", "table-search", False),
    ("//div[@id='sidebar']//input[@id='table-search']", "table-search", False),
    ("div.container > #table-search > input.filter", "table-search", True),  # the id of a box above it
    ("div.container > .row > #sidebar > #ember1234", "ember1234", True),
], ids=["css-own-id", "xpath-own-id", "ancestors-id", "generated-id"])
def test_the_field_keeping_the_id_the_failed_selector_named_is_not_contradicted(page, failed, kept_id, refused):
    page.set_content(f'<nav><input id="{kept_id}" class="form-control" placeholder="table name..."></nav>')
    found = refusal("fill", "table_filter_box", failed, fingerprint_of(page.locator("input")))
    assert (found is not None) is refused, found


@pytest.mark.parametrize("step, refused", [
    ('When I delete the experiment "predicción-de-ventas"', False),  # the row the step names shows it
    ("When I delete the sales experiment", True),
], ids=["row-quoted", "row-not-named"])
def test_a_word_of_the_row_the_step_quotes_is_not_lacked_by_its_icon_button(page, step, refused):
    page.set_content("""<div class="list">
      <div class="item"><a href="#/1" title="churn">churn</a><button data-testid="delete-experiment-button">&#128465;</button></div>
      <div class="item"><a href="#/2" title="predicción-de-ventas">predicción-de-ventas</a>
        <button data-testid="delete-experiment-button">&#128465;</button></div></div>""")
    found = refusal("click", "delete_ventas_experiment",
                    "div[data-test-id='experiment-list-item']:has(a[title='predicción-de-ventas']) "
                    "button[data-test-id='delete-experiment-button']",
                    fingerprint_of(page.locator("button").nth(1)), step_text=step)
    assert (found is not None) is refused, found


@pytest.mark.parametrize("failed, name, candidate, refused", [
    ("button#ui-switch1", "new_ui_switch", '<button role="switch" aria-label="New UI"></button>', False),
    ("#street1", "street_field", '<input id="street2" aria-label="Street 2">', True),  # another of the series
    ("#street1", "street_line_1", '<input id="street" aria-label="Street">', True),    # the name says 1
], ids=["counter-in-id", "numbered-sibling", "named-number"])
def test_a_first_number_only_the_failed_selector_gives_needs_no_number_shown(page, failed, name, candidate,
                                                                            refused):
    page.set_content(candidate)
    found = refusal("click" if "button" in candidate else "fill", name, failed,
                    fingerprint_of(page.locator("button, input").first))
    assert (found is not None) is refused, found


REDRAWN_BEFORE = """<form class="search"><input name="q"><button type="button" class="btn css-a" {hook}>
  <span>Clear</span></button></form>"""
REDRAWN_AFTER = """<div class="toolbar"><button>Share</button><div class="cell">
  <button type="button" class="btn-link css-z" {hook}><svg width="16" height="16"></svg></button></div></div>"""


@pytest.mark.parametrize("hook, healed, refused", [
    ('data-test-id="clear-button"', '[data-test-id="clear-button"]', False),
    ('id="clear-search"', "#clear-search", False),
    ('data-test-id="clear-button"', "div.cell > button", True),  # a path names it by nothing of its own
    ('id="ember1234"', "#ember1234", True),                      # a generated id names nothing
], ids=["test-id", "own-id", "path", "generated-id"])
def test_a_selector_naming_the_element_by_its_remembered_hook_outweighs_a_redrawn_page(page, hook, healed,
                                                                                     refused):
    page.set_content(REDRAWN_BEFORE.format(hook=hook))
    remembered = fingerprint_of(page.locator("form button"))
    page.set_content(REDRAWN_AFTER.format(hook=hook))
    found = refusal("click", "clear_search_button", "//button[span[text()='Clear']]",
                    fingerprint_of(page.locator(".cell button")), remembered, healed_selector=healed)
    assert (found is not None) is refused, found
    assert not refused or found.startswith("it resembles the remembered element only")


@pytest.mark.parametrize("action, candidate, refused", [
    ("fill", '<textarea id="table-sql"></textarea>', False),  # the editor is the field: its id says what it edits
    ("click", '<button id="table-sql">SQL</button>', True),    # a control to open the editor is no editor
], ids=["fill-the-editor", "click-another-control"])
def test_editor_names_the_kind_of_field_a_fill_heals_to(page, action, candidate, refused):
    page.set_content(candidate)
    found = refusal(action, "sql_editor", "textarea#sql", fingerprint_of(page.locator("textarea, button")))
    assert (found is not None) is refused, found
