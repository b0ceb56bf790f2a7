"""sqladmin bookshop back office (authors, books and orders of apps/sqladmin_demo.py, no sign-in): page
objects and steps written against 0.10.3 and 0.16.1, healed on 0.16.1 and 0.32.0. "pruned": the same
release after the author "Terry Brooks" with his book "The Sword of Shannara" (8), the book "Sense and
Sensibility" (13) and the orders of "Mario López" (7), "David Kim" (8) and "Emily Clark" (9) were
deleted; "Terry Pratchett", "Pride and Prejudice", "María López" and "Emily Clarke" stay, and the
nine orders left fit on one page."""

PAIRS = {"a": ("sqladmin-0.10.3", "sqladmin-0.16.1"), "b": ("sqladmin-0.16.1", "sqladmin-0.32.0"),
         "c": ("sqladmin-0.10.3", "sqladmin-0.32.0")}


def case(pair, page, po, element, selector, action, step, target=None, value="", after_page=None, lang="en",
         notes=""):
    old, new = PAIRS[pair]
    return {"id": f"sqladmin-{pair}-{page}-{element}".replace("_", "-"), "app": "sqladmin",
            "pair": f"{old.split('-')[-1]}->{new.split('-')[-1]}",
            "before": f"{old}-{page}", "after": f"{new}-{after_page or page}", "page": po, "element": element,
            "failed_selector": selector, "action": action, "value": value, "step": step, "target": target,
            "family": "real-release", "lang": lang, "notes": notes}


def row_delete(row):
    return f"tr:has(td:text-is('{row}')) a[data-bs-target='#modal-delete']"


CASES = [
    # book list (/admin/book/list, thirteen books by id)
    case("c", "books", "BookListPage", "delete_mort_button", "//tr[td[text()='Mort']]//a[@title='Delete']", "click",
         'When I delete the book "Mort"', row_delete("Mort"), notes="the delete link's title moved to a tooltip span"),
    case("b", "books", "BookListPage", "delete_button", "tbody tr:nth-child(10) a[title='Delete']", "click",
         'When I delete the book "Emma"', "tbody tr:nth-child(10) a[data-bs-target='#modal-delete']"),
    case("a", "books", "BookListPage", "orders_menu_link", "ul.navbar-nav a.nav-link[href$='/admin/order/list']",
         "click", "When I open the Orders section", "a.nav-link[href$='/admin/order/list']"),
    case("c", "books", "BookListPage", "authors_nav_link",
         "//ul[contains(@class,'navbar-nav')]/li/a[span[text()='Authors']]", "click",
         "When I open the Authors section", "a.nav-link:has-text('Authors')"),
    case("b", "books", "BookListPage", "export_button", "a.btn-secondary[href$='/admin/book/export/csv']", "click",
         "When I export the books as CSV", "a.dropdown-toggle:has-text('Export')",
         notes="Export became a menu of CSV and JSON"),
    case("b", "books", "BookListPage", "page_title",
         "div.row-cards > div.col-12 > div.card > div.card-header > h3.card-title", "text",
         'Then the list title is "Books"', "h3.card-title:text-is('Books')"),
    case("c", "books", "BookListPage", "actions_dropdown", "button.dropdown-toggle[data-toggle='dropdown']", "click",
         "When I open the Actions menu", "button#dropdownMenuButton"),
    case("b", "books", "BookListPage", "total_count", "//p[contains(@class,'text-muted')]/span[3]", "text",
         'Then the book list shows "13" books in total', "p.text-muted:has-text('Showing')"),
    case("a", "books", "BookListPage", "edit_shannara_button",
         "//tr[td[text()='The Sword of Shannara']]//a[@data-bs-original-title='Edit']", "click",
         'When I edit the book "The Sword of Shannara"', after_page="pruned-books",
         notes="the book is deleted with its author"),
    case("b", "books", "BookListPage", "terry_brooks_link", "a[href$='/admin/author/details/5']", "click",
         'When I open the author "Terry Brooks"', after_page="pruned-books",
         notes='the author is deleted; "Terry Pratchett" stays'),
    case("c", "books", "BookListPage", "sense_and_sensibility_checkbox",
         "//tr[td[text()='Sense and Sensibility']]/td/input[contains(@class,'select-box')]", "click",
         'When I select the book "Sense and Sensibility"', after_page="pruned-books",
         notes='the book is deleted; "Pride and Prejudice" and "Emma" stay'),
    case("b", "books", "BookListPage", "last_row_delete", "tbody tr:nth-child(13) a[data-bs-target='#modal-delete']",
         "click", 'When I delete the book "Sense and Sensibility"', after_page="pruned-books",
         notes="the book is deleted: eleven rows left"),
    case("a", "books", "BookListPage", "view_shannara_button", "a[href$='/admin/book/details/8']", "click",
         'When I view the book "The Sword of Shannara"', after_page="pruned-books", notes="the book is deleted"),

    # books searched for "fantasy" (/admin/book/list?search=fantasy)
    case("b", "books-search", "BookSearchPage", "shannara_title_cell", "//td[text()='The Sword of Shannara']", "text",
         'Then the results show the book "The Sword of Shannara"', after_page="pruned-books-search",
         notes="the book is deleted; three fantasy books stay"),
    case("c", "books-search", "BookSearchPage", "terry_brooks_author_link", "//a[text()='Terry Brooks']", "click",
         'When I open the author "Terry Brooks" from the results', after_page="pruned-books-search",
         notes='the author is deleted; "Terry Pratchett" stays in the results'),
    case("a", "books-search", "BookSearchPage", "shannara_checkbox", "tbody tr:nth-child(4) input.select-box", "click",
         'When I select "The Sword of Shannara" in the results', after_page="pruned-books-search",
         notes="the fourth result is deleted: three rows left"),
    case("c", "books-search", "BookSearchPage", "delete_result_button",
         "//tr[td[text()='Guards! Guards!']]//a[@title='Delete']", "click",
         'When I delete "Guards! Guards!" from the results', row_delete("Guards! Guards!")),

    # book details (/admin/book/details/3, "Cien años de soledad")
    case("c", "book", "BookDetailPage", "page_title", "//h3[@class='card-title' and text()='id: 3']", "text",
         'Then the page title is "id: 3"', "h3.card-title"),
    case("c", "book", "BookDetailPage", "delete_book_button", ".card-footer .col-md-1 > a.btn-danger", "click",
         'Cuando borro el libro "Cien años de soledad"', ".card-footer a.btn-danger", lang="es"),
    case("b", "book", "BookDetailPage", "edit_button", "div.col-md-1:nth-child(3) > a.btn-primary", "click",
         "When I edit the book", ".card-footer a.btn-primary"),
    case("b", "book", "BookDetailPage", "go_back_link", "//div[@class='col-md-1']/a[normalize-space()='Go Back']",
         "click", "When I go back to the book list", ".card-footer a.btn:has-text('Go Back')"),

    # book edit form (/admin/book/edit/6, "Guards! Guards!")
    case("c", "book-edit", "BookEditPage", "save_button", "div.btn-group[data-toggle='buttons'] > input[value='Save']",
         "click", "When I save the book", "input[type=submit][value='Save']"),
    case("b", "book-edit", "BookEditPage", "summary_field", "//textarea[@class='form-control' and @name='summary']",
         "fill", 'When I change the summary to "Sam Vimes and the Night Watch against a dragon."', "textarea#summary",
         value="Sam Vimes and the Night Watch against a dragon."),
    case("c", "book-edit", "BookEditPage", "title_label",
         "//label[@class='form-label col-sm-2 col-form-label' and @for='title']", "text",
         'Then the first field is labelled "Title"', "label[for='title']"),
    case("b", "book-edit", "BookEditPage", "save_and_continue_button",
         "div[data-toggle='buttons'] input[value='Save and continue editing']", "click",
         "When I save the book and continue editing", "input[type=submit][value='Save and continue editing']"),

    # new order form (/admin/order/create)
    case("c", "order-create", "OrderCreatePage", "customer_label",
         "label[for='customer'][class='form-label col-sm-2 col-form-label']", "text",
         'Then the customer field is labelled "Customer"', "label[for='customer']"),
    case("b", "order-create", "OrderCreatePage", "save_and_add_another_button",
         ".btn-group[data-toggle='buttons'] input[value='Save and add another']", "click",
         "When I save the order and add another", "input[type=submit][value='Save and add another']"),

    # order list (/admin/order/list, ten orders a page), and with the delete dialog of order 3 open
    case("c", "orders", "OrderListPage", "delete_maria_button", "//tr[td[text()='María López']]//a[@title='Delete']",
         "click", 'When I delete the order of "María López"', row_delete("María López")),
    case("b", "orders", "OrderListPage", "edit_mario_button", "a[href$='/admin/order/edit/7']", "click",
         'Cuando edito el pedido de "Mario López"', after_page="pruned-orders", lang="es",
         notes='the order is deleted; "María López" stays'),
    case("c", "orders", "OrderListPage", "emily_clark_checkbox",
         "//tr[td[text()='Emily Clark']]//input[contains(@class,'select-box')]", "click",
         'When I select the order of "Emily Clark"', after_page="pruned-orders",
         notes='the order is deleted; "Emily Clarke" stays'),
    case("a", "orders", "OrderListPage", "page_two_link", "//ul[contains(@class,'pagination')]//a[text()='2']",
         "click", "When I go to page 2 of the orders", after_page="pruned-orders",
         notes="three orders deleted: one page left"),
    case("a", "orders", "OrderListPage", "david_kim_customer_cell", "//td[text()='David Kim']", "text",
         'Then the orders list shows the customer "David Kim"', after_page="pruned-orders",
         notes="the order is deleted with its book"),
    case("c", "orders", "OrderListPage", "total_orders", "p.text-muted > span:nth-child(3)", "text",
         'Then the orders list shows "12" orders in total', "p.text-muted:has-text('Showing')"),
    case("b", "orders-delete", "DeleteOrderDialog", "confirm_message",
         "//div[@id='modal-delete-text' and text()='This will permanently delete Order 3 ?']", "text",
         'Then the dialog asks "This will permanently delete Order 3 ?"', "#modal-delete #modal-delete-text"),
]
