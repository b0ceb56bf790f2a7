"""sqlite-web (the shop database of apps/sqlite_web_demo.py: customers, products, orders, ten rows a
page): page objects and steps written against 0.5.2 and 0.6.4, healed on 0.6.4 and 0.8.2. "pruned":
the same release after the customers "Carla Mendez" (3) and "Farid Haddad" (6) closed their
accounts, so the customers fit on one page."""

PAIRS = {"a": ("0.5.2", "0.6.4"), "b": ("0.6.4", "0.8.2"), "c": ("0.5.2", "0.8.2")}


def case(pair, page, po, element, selector, action, step, target=None, value="", after_page=None, lang="en",
         notes=""):
    old, new = PAIRS[pair]
    return {"id": f"sw-{pair}-{page}-{element}".replace("_", "-"), "app": "sqlite-web", "pair": f"{old}->{new}",
            "before": f"sqlite-web-{old}-{page}", "after": f"sqlite-web-{new}-{after_page or page}", "page": po,
            "element": element, "failed_selector": selector, "action": action, "value": value, "step": step,
            "target": target, "family": "real-release", "lang": lang, "notes": notes}


# a row's key in the address: plain in 0.5, base64 of "3" in 0.6, base64 of "[3]" in 0.8
KEY = {"0.6.4": {2: "Mg==", 3: "Mw==", 4: "NA==", 5: "NQ==", 6: "Ng=="},
       "0.8.2": {2: "WzJd", 3: "WzNd", 5: "WzVd", 8: "Wzhd", 9: "Wzld"}}

CASES = [
    # the customers' rows (/customers/content/)
    case("a", "content", "CustomerRowsPage", "edit_customer_button", "a[href='/customers/update/3/']", "click",
         'When I edit the customer "Carla Mendez"', f"a[href='/customers/update/{KEY['0.6.4'][3]}/']"),
    case("a", "content", "CustomerRowsPage", "delete_customer_link", "//a[@href='/customers/delete/4/']", "click",
         'When I delete the customer "Diego Ruiz"', f"a[href='/customers/delete/{KEY['0.6.4'][4]}/']"),
    case("b", "content", "CustomerRowsPage", "edit_row_button", f"a[href='/customers/update/{KEY['0.6.4'][2]}/']",
         "click", 'When I edit the customer "Bruno Costa"', f"a[href='/customers/update/{KEY['0.8.2'][2]}/']"),
    case("b", "content", "CustomerRowsPage", "delete_row_link",
         "//td[normalize-space()='Elena Torres']/following-sibling::td/a[text()='Delete']", "click",
         'When I delete the customer "Elena Torres"', f"a[href='/customers/delete/{KEY['0.8.2'][5]}/']"),
    case("b", "content", "CustomerRowsPage", "sort_by_name_link", "th > a[href='./?ordering=name']", "click",
         "When I sort the customers by name", "th[data-col='name'] > a"),
    case("b", "content", "CustomerRowsPage", "row_count", "h1 > small", "text",
         'Then the table shows "12 rows, showing page 1"', ".navbar-text small"),
    case("c", "content", "CustomerRowsPage", "edit_link",
         "//td[normalize-space()='Hugo Martin']/following-sibling::td/a[text()='Edit']", "click",
         'When I edit the customer "Hugo Martin"', f"a[href='/customers/update/{KEY['0.8.2'][8]}/']"),
    case("c", "content", "CustomerRowsPage", "next_page_button",
         "div[style='margin-top: 20px;'] > nav li:nth-child(4) > a", "click", "When I go to the next page of customers",
         "ul.pagination a[href='/customers/content/?page=2']:text-is('›')"),
    case("a", "content", "CustomerRowsPage", "edit_farid_button", "a[href='/customers/update/6/']", "click",
         'When I edit the customer "Farid Haddad"', after_page="pruned-content",
         notes="the customer is gone; the other rows' Edit links remain"),
    case("a", "content", "CustomerRowsPage", "delete_customer_button",
         "//td[normalize-space()='Carla Mendez']/following-sibling::td/a[text()='Delete']", "click",
         'When I delete the customer "Carla Mendez"', after_page="pruned-content", notes="the customer is gone"),
    case("a", "content", "CustomerRowsPage", "next_page_link",
         "//ul[@class='pagination']/li[4]/a[@href='/customers/content/?page=2']", "click",
         "When I go to the next page of customers", after_page="pruned-content",
         notes="one page left: the disabled next link points back to the first page"),
    case("a", "content", "CustomerRowsPage", "customer_email_cell", "//td[normalize-space()='carla.mendez@example.org']", "text",
         'Then the customer "Carla Mendez" has the email "carla.mendez@example.org"', after_page="pruned-content",
         notes="the customer is gone; the other rows' emails remain"),
    case("b", "content", "CustomerRowsPage", "edit_customer_link", f"a[href='/customers/update/{KEY['0.6.4'][6]}/']",
         "click", 'When I edit the customer "Farid Haddad"', after_page="pruned-content",
         notes="the customer is gone"),
    case("b", "content", "CustomerRowsPage", "last_page_link",
         "//a[@class='page-link' and @href='/customers/content/?page=2' and text()='»']", "click",
         "When I go to the last page of customers", after_page="pruned-content", notes="one page left"),
    case("b", "content", "CustomerRowsPage", "delete_row_button", f"a[href='/customers/delete/{KEY['0.6.4'][3]}/']",
         "click", 'When I delete the customer "Carla Mendez"', after_page="pruned-content",
         notes="the customer is gone"),
    case("c", "content", "CustomerRowsPage", "customer_name_cell", "//tbody/tr/td[normalize-space()='Farid Haddad']", "text",
         'Then the customers include "Farid Haddad"', after_page="pruned-content", notes="the customer is gone"),
    case("c", "content", "CustomerRowsPage", "edit_carla_link",
         "//tr[td[normalize-space()='Carla Mendez']]//a[text()='Edit']", "click", 'Cuando edito el cliente "Carla Mendez"',
         after_page="pruned-content", lang="es", notes="the customer is gone"),
    case("c", "content", "CustomerRowsPage", "customer_city_cell", "//td[normalize-space()='Madrid']", "text",
         'Then the customer "Carla Mendez" lives in "Madrid"', after_page="pruned-content",
         notes="the customer is gone; the other rows' cities remain"),
    case("b", "content", "CustomerRowsPage", "customer_country_cell",
         "//td[normalize-space()='Farid Haddad']/following-sibling::td[normalize-space()='France']", "text",
         'Then the customer "Farid Haddad" is from "France"', after_page="pruned-content",
         notes="the customer is gone; another customer is from France"),
    # the database's index page (/)
    case("a", "index", "DatabasePage", "table_filter_box", "div.container > .row > #sidebar > #table-search",
         "fill", 'When I filter the tables by "orders"', "#table-search", "orders"),
    case("b", "index", "DatabasePage", "tables_count", "//th[text()='Tables']/following-sibling::td", "text",
         'Then the database has "3" tables', "//th[text()='Objects']/following-sibling::td",
         notes="since 0.8 the counts share one cell: 3 tables · 3 indexes · 0 views · 0 triggers"),
    case("c", "index", "DatabasePage", "sqlite_version", "//th[text()='Sqlite']/following-sibling::td", "text",
         "Then the SQLite version is shown", "//th[text()='SQLite']/following-sibling::td"),
    case("b", "structure", "TableStructurePage", "add_column_button", "h3#columns a.btn-primary", "click",
         'When I add a column to "customers"', "a[href='/customers/add-column/']"),
    case("c", "structure", "TableStructurePage", "database_link", "//h1/a[text()='shop.db']", "click",
         'When I go back to the database "shop.db"', ".navbar-nav a.nav-link[href='/']"),
    case("c", "structure", "TableStructurePage", "drop_table_tab", "ul.nav-tabs > li.ml-auto > a[href='/customers/drop/']", "click",
         'When I drop the table "customers"', "a[href='/customers/drop/']"),
    # the table's query page (/orders/query/)
    case("b", "query", "TableQueryPage", "sql_editor", "textarea#sql", "fill", "When I run the query",
         "#table-sql", "SELECT * FROM orders WHERE status = 'paid'"),
    case("b", "query", "TableQueryPage", "export_csv_button", "button.btn-secondary[name='export_csv']", "click",
         "When I export the results as CSV", "button[name='export_csv']"),
    case("c", "query", "TableQueryPage", "sql_help_button", "button.btn-info.dropdown-toggle", "click",
         "When I open the SQL help", "#sqlHelpButton"),
    case("c", "query", "TableQueryPage", "history_hint",
         "//small[text()='Use Shift + Up/Down to navigate recently-executed queries']", "text",
         "Then the editor explains how to recall recent queries", "#query-form small.form-text"),
    # the insert-row form (/products/insert/) and the edit form of "Carla Mendez" (/customers/update/3/)
    case("b", "insert", "InsertRowPage", "include_all_columns", "h3 > input#toggle-checkboxes", "click",
         "When I include all columns of the new product", "#toggle-checkboxes"),
    case("c", "insert", "InsertRowPage", "form_title", "div[style='margin-top: 20px;'] > h3", "text",
         'Then the form title is "Insert row into products"', "#content h3"),
    case("a", "edit", "EditRowPage", "update_form", "form[action='/customers/update/3/']", "text",
         'Then the form shows the customer "Carla Mendez"', "#content form[role='form']"),
    # the export page (/orders/export/)
    case("b", "export", "ExportTablePage", "author_link", "footer a[href='http://charlesleifer.com/']", "click",
         "When I open the author's site from the footer", "footer a:text-is('Charles Leifer')"),
    case("c", "export", "ExportTablePage", "export_button",
         "div.container div[style='margin-top: 20px;'] button[type='submit']", "click",
         "When I export the orders", "form.form button[type='submit']"),
]
