"""django-oscar shop (apps/oscar_demo.py, a coffee and tea shop): the storefront signed in as the customer
María López, the sign-in form signed out, and oscar's own dashboard signed in as staff. Page objects and
steps written against 2.1.1 and 3.2.4, healed on 3.2.4 and 4.2.1. "pruned": the same release after the
products "Colombia Huila Beans 1kg" (2) and "Paper Filters for Pour-Over Dripper" (11), the basket's
"Earl Grey Loose Leaf 100g" line and order 100002 were deleted; "Colombia Huila Beans 250g",
"Pour-Over Dripper", the basket's other two lines and orders 100001 and 100003 stay."""

PAIRS = {"a": ("oscar-2.1", "oscar-3.2"), "b": ("oscar-3.2", "oscar-4.2"), "c": ("oscar-2.1", "oscar-4.2")}
RELEASES = {"2.1": "2.1.1", "3.2": "3.2.4", "4.2": "4.2.1"}


def case(pair, page, po, element, selector, action, step, target=None, value="", after_page=None, notes=""):
    old, new = PAIRS[pair]
    return {"id": f"oscar-{pair}-{page}-{element}".replace("_", "-"), "app": "django-oscar",
            "pair": f"{RELEASES[old.split('-')[-1]]}->{RELEASES[new.split('-')[-1]]}",
            "before": f"{old}-{page}", "after": f"{new}-{after_page or page}", "page": po, "element": element,
            "failed_selector": selector, "action": action, "value": value, "step": step, "target": target,
            "family": "real-release", "lang": "en", "notes": notes}


def basket_line(title):
    return f"//div[@class='basket-items'][.//h3/a[normalize-space()='{title}']]"


CASES = [
    # all products (/catalogue/): 2.1 and 3.2 list the newest first, 4.2 lists search results by relevance
    case("a", "catalogue", "ProductListPage", "add_to_basket_button",
         "li.col-xs-6:nth-child(2) article.product_pod button[type=submit]", "click",
         'When I add "Burr Grinder" to the basket', "article.product_pod:has(a[title='Burr Grinder']) button",
         notes="Bootstrap 3 -> 4: col-xs-* is gone"),
    case("a", "catalogue", "ProductListPage", "search_button", "form.navbar-form input[type=submit][value=Search]",
         "click", "When I search the shop", "form[action='/search/'] button[type=submit]"),
    case("c", "catalogue", "ProductListPage", "search_box", "input#id_q[type=search]", "fill",
         'When I search the shop for "sencha"', "#id_q", value="sencha"),
    case("c", "catalogue", "ProductListPage", "view_basket_button", ".basket-mini a.btn-default[href='/basket/']",
         "click", "When I open the basket from the header", ".basket-mini button:has-text('View basket')",
         notes="the link became a button that goes to the basket in a script"),
    case("b", "catalogue", "ProductListPage", "first_product_link",
         "//ol/li[1]//h3/a[normalize-space()='Cafetera Italiana 6 tazas']", "click",
         'When I open the first product "Cafetera Italiana 6 tazas"', "h3 a[title='Cafetera Italiana 6 tazas']",
         notes="4.2 lists the products by relevance, no longer the newest first"),
    case("b", "catalogue", "ProductListPage", "add_colombia_1kg_button", "form[action='/basket/add/2/'] button",
         "click", 'When I add "Colombia Huila Beans 1kg" to the basket', after_page="pruned-catalogue",
         notes='the product is deleted; "Colombia Huila Beans 250g" stays'),
    case("a", "catalogue", "ProductListPage", "paper_filters_link",
         "//h3/a[@title='Paper Filters for Pour-Over Dripper']", "click",
         'When I open the product "Paper Filters for Pour-Over Dripper"', after_page="pruned-catalogue",
         notes='the product is deleted; "Pour-Over Dripper" stays'),
    case("c", "catalogue", "ProductListPage", "colombia_1kg_price",
         "//article[.//a[@title='Colombia Huila Beans 1kg']]//p[@class='price_color']", "text",
         'Then "Colombia Huila Beans 1kg" costs "£28.00"', after_page="pruned-catalogue",
         notes='the product is deleted; "Colombia Huila Beans 250g" stays'),

    # a product (/catalogue/ethiopia-sidamo-beans-250g_3/)
    case("a", "product", "ProductPage", "add_to_basket_button", "button.btn-add-to-basket", "click",
         'When I add "Ethiopia Sidamo Beans 250g" to the basket', "#add_to_basket_form button[type=submit]"),

    # the basket (/basket/): three lines, Colombia Huila Beans 250g, Pour-Over Dripper, Earl Grey Loose Leaf 100g
    case("a", "basket", "BasketPage", "remove_dripper_link", "a.inline[data-behaviours='remove'][data-id='1']",
         "click", 'When I remove "Pour-Over Dripper" from the basket', "a[data-behaviours='remove'][data-id='1']"),
    case("c", "basket", "BasketPage", "update_quantity_button",
         basket_line("Colombia Huila Beans 250g") + "//span[@class='input-group-btn']/button", "click",
         'When I update the quantity of "Colombia Huila Beans 250g"',
         ".basket-items:has(h3 a:text-is('Colombia Huila Beans 250g')) button:has-text('Update')"),
    case("b", "basket", "BasketPage", "earl_grey_quantity", "#id_form-2-quantity", "fill",
         'When I change the quantity of "Earl Grey Loose Leaf 100g" to 5', value="5", after_page="pruned-basket",
         notes="the line is gone; the basket's other two lines stay"),
    case("c", "basket", "BasketPage", "remove_earl_grey_link",
         basket_line("Earl Grey Loose Leaf 100g") + "//a[@data-behaviours='remove']", "click",
         'When I remove "Earl Grey Loose Leaf 100g" from the basket', after_page="pruned-basket",
         notes="the line is gone; the basket's other two lines stay"),
    case("a", "basket", "BasketPage", "save_earl_grey_for_later", "a.inline[data-behaviours='save'][data-id='2']",
         "click", 'When I save "Earl Grey Loose Leaf 100g" for later', after_page="pruned-basket",
         notes="the line is gone; the basket's other two lines stay"),

    # the sign-in form (/accounts/login/, signed out)
    case("a", "login", "LoginPage", "login_button", "form#login_form.well button.btn-primary", "click",
         "When I sign in", "#login_form button[name=login_submit]", notes="Bootstrap 3's well became a card"),
    case("c", "login", "LoginPage", "email_field", "//form[@class='well' and @id='login_form']//input[@type='email']",
         "fill", 'When I sign in as "maria@example.com"', "#id_login-username", value="maria@example.com"),

    # the dashboard's products (/dashboard/catalogue/): 3.2 adds an "Is public" column, 4.2 a checkbox column
    case("a", "dashboard-products", "DashboardProductListPage", "burr_grinder_actions",
         "//tr[td/a[normalize-space()='Burr Grinder']]//button[@class='btn btn-default dropdown-toggle']", "click",
         'When I open the actions of the product "Burr Grinder"',
         "tr:has(a:text-is('Burr Grinder')) button.dropdown-toggle"),
    case("b", "dashboard-products", "DashboardProductListPage", "product_by_upc_link",
         "//tr[td[2][normalize-space()='COF-KEN-250']]/td[1]/a", "click",
         'When I open the product with UPC "COF-KEN-250"', "td > a[href='/dashboard/catalogue/products/4/?']",
         notes="4.2's checkbox column moves every column one to the right"),
    case("b", "dashboard-products", "DashboardProductListPage", "burr_grinder_public_flag",
         "tr:has(a:text-is('Burr Grinder')) td:nth-child(7) span.true", "text",
         'Then the product "Burr Grinder" is public', "tr:has(a:text-is('Burr Grinder')) span.true"),
    case("b", "dashboard-products", "DashboardProductListPage", "logout_link", "a.nav-link[href='/dashboard/logout/']",
         "click", "When I log out of the dashboard", "#logout_form button[type=submit]",
         notes="4.2 logs out with a POST form"),
    case("c", "dashboard-products", "DashboardProductListPage", "new_product_button",
         ".well button.btn-primary:has(i.icon-plus)", "click", 'When I create a new product of type "Goods"',
         "button:has-text('New Product')"),
    case("b", "dashboard-products", "DashboardProductListPage", "colombia_1kg_actions",
         "//tr[td/a[normalize-space()='Colombia Huila Beans 1kg']]//button[contains(@class,'dropdown-toggle')]",
         "click", 'When I open the actions of the product "Colombia Huila Beans 1kg"',
         after_page="pruned-dashboard-products", notes='the product is deleted; "Colombia Huila Beans 250g" stays'),
    case("a", "dashboard-products", "DashboardProductListPage", "edit_paper_filters_link",
         "td > a[href='/dashboard/catalogue/products/11/?']", "click",
         'When I edit the product "Paper Filters for Pour-Over Dripper"', after_page="pruned-dashboard-products",
         notes='the product is deleted; "Pour-Over Dripper" stays'),
    case("c", "dashboard-products", "DashboardProductListPage", "paper_filters_upc", "//td[normalize-space()='BRW-FLT-100']",
         "text", 'Then the product list shows the UPC "BRW-FLT-100"', after_page="pruned-dashboard-products",
         notes='the product is deleted; "BRW-DRP-01" stays'),

    # the dashboard's orders (/dashboard/orders/): 100003 Javier Ruiz, 100002 and 100001 María López
    case("a", "dashboard-orders", "DashboardOrderListPage", "view_order_button",
         "//tr[td/a[normalize-space()='100001']]//a[@class='btn btn-info']", "click",
         'When I view the order "100001"', "td > a.btn[href='/dashboard/orders/100001/']"),
    case("b", "dashboard-orders", "DashboardOrderListPage", "select_order_checkbox", "input.selected_order[value='2']",
         "click", 'When I select the order "100002"', after_page="pruned-dashboard-orders",
         notes="the order is deleted; 100001 and 100003 stay"),
    case("a", "dashboard-orders", "DashboardOrderListPage", "order_number_link", "//a[normalize-space()='100002']",
         "click", 'When I open the order "100002"', after_page="pruned-dashboard-orders",
         notes="the order is deleted; 100001 and 100003 stay"),
    case("c", "dashboard-orders", "DashboardOrderListPage", "processing_order_customer",
         "//tr[td[normalize-space()='Being processed']]/td/a[contains(@href,'/dashboard/users/')]", "text",
         'Then the order "Being processed" belongs to "María López"', after_page="pruned-dashboard-orders",
         notes="the order is deleted; María López's shipped order 100001 stays"),

    # an order in the dashboard (/dashboard/orders/100003/, two lines, pending)
    case("a", "dashboard-order", "DashboardOrderPage", "apply_line_action_button", "input[type=submit][value='Go!']",
         "click", "When I apply the action to the selected lines", "#order_lines_form button:has-text('Go!')"),
    case("c", "dashboard-order", "DashboardOrderPage", "notes_tab", "//ul[@class='nav nav-tabs']/li/a[text()='Notes']",
         "click", "When I open the Notes tab of the order", "a.nav-link[href='#notes']"),
    case("c", "dashboard-order", "DashboardOrderPage", "dispatch_date_header",
         "//th[normalize-space()='Est. dispatch date']", "text",
         'Then the order lines show the column "Est. dispatch date"',
         notes="the column was dropped in 3.x; the other line columns stay"),
    case("b", "dashboard-order", "DashboardOrderPage", "select_all_lines_checkbox",
         "#order_lines_form thead input[type=checkbox]", "click", "When I select all lines of the order",
         notes="4.2 dropped the select-all checkbox of the lines; each line keeps its own"),
]
