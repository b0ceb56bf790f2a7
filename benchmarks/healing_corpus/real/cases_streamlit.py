"""Streamlit (the Northwind Gadgets back office of apps/streamlit_demo.py: overview, products, products searched
for "audio", a product, a product's edit form, orders and their "Shipped" tab, customers): page objects and
steps written against 1.12 and 1.30, healed on 1.30 and 1.49. "pruned": the same release after the products
"Bookshelf speakers" (SP-115) and "Altavoz portátil" (AL-310) were discontinued and the customer "Javier
Ortega" closed his account, with their orders (5003, 5009, 5010)."""

PAIRS = {"a": ("1.12", "1.30"), "b": ("1.30", "1.49"), "c": ("1.12", "1.49")}


def case(pair, page, po, element, selector, action, step, target=None, value="", after_page=None, lang="en",
         notes=""):
    old, new = PAIRS[pair]
    return {"id": f"st-{pair}-{page}-{element}".replace("_", "-"), "app": "streamlit", "pair": f"{old}->{new}",
            "before": f"streamlit-{old}-{page}", "after": f"streamlit-{new}-{after_page or page}", "page": po,
            "element": element, "failed_selector": selector, "action": action, "value": value, "step": step,
            "target": target, "family": "real-release", "lang": lang, "notes": notes}


CASES = [
    # the overview (/)
    case("a", "overview", "OverviewPage", "page_title", "h1#shop-overview span.css-10trblm", "text",
         'Then the page title is "Shop overview"', "h1#shop-overview span"),
    case("a", "overview", "OverviewPage", "products_metric",
         "//div[@data-testid='metric-container'][label[div[text()='Products']]]/div[@data-testid='stMetricValue']",
         "text", 'Then the "Products" figure shows "12"',
         "[data-testid=stMetric]:has(p:text-is('Products')) [data-testid=stMetricValue]"),
    case("b", "overview", "OverviewPage", "open_orders_value",
         "[data-testid=stMetric]:has-text('Open orders') [data-testid=stMetricValue] > div.st-emotion-cache-1wivap2",
         "text", 'Then the "Open orders" figure shows "4"',
         "[data-testid=stMetric]:has(p:text-is('Open orders')) [data-testid=stMetricValue] > div"),
    case("a", "overview", "OverviewPage", "about_expander", "div.streamlit-expanderHeader[role=button]", "click",
         'When I open the note "About this back office"', "[data-testid=stExpander] summary"),
    case("a", "overview", "OverviewPage", "customers_nav_link",
         "[data-testid=stSidebarNav] ul.e1fqkh3o9 > li:nth-child(6) > div > a", "click",
         'When I go to "Customers" in the sidebar', "[data-testid=stSidebarNav] a[href$='/Customers']"),
    case("a", "overview", "OverviewPage", "footer_text", "footer.css-qri22k", "text",
         'Then the page footer says "Made with Streamlit"',
         notes="the footer was dropped from the app's pages in later releases"),
    case("c", "overview", "OverviewPage", "footer_streamlit_link", "//footer/a[text()='Streamlit']", "click",
         'When I follow the "Streamlit" link in the footer',
         notes="the footer was dropped from the app's pages in later releases"),
    case("c", "overview", "OverviewPage", "recent_order_customer",
         "//div[@data-testid='stTable']//tr[th[text()='5003']]/td[1]", "text",
         'Then the recent order "5003" is from "Javier Ortega"', after_page="pruned-overview",
         notes="the customer closed his account; the other recent orders remain"),
    # the products (/Products)
    case("a", "products", "ProductsPage", "search_box", "//label[text()='Search products']/following-sibling::div//input",
         "fill", 'When I search the products for "monitor"', "input[aria-label='Search products']", "monitor"),
    case("b", "products", "ProductsPage", "category_filter",
         "div.row-widget.stSelectbox input[role=combobox]", "click", 'When I filter the products by the category "Audio"',
         "[data-testid=stSelectbox] input[role=combobox]"),
    case("b", "products", "ProductsPage", "in_stock_checkbox",
         "[data-testid=element-container] [data-testid=stCheckbox] label[data-baseweb=checkbox]", "click",
         "When I show only the products in stock", "[data-testid=stCheckbox] label"),
    case("c", "products", "ProductsPage", "product_count", "div.css-rvekum[data-testid=stCaptionContainer] > p", "text",
         'Then the list shows "12 of 12 products"', "[data-testid=stMain] [data-testid=stCaptionContainer] p"),
    case("c", "products", "ProductsPage", "restock_keyboard_button",
         "//p[text()='Mechanical keyboard (KB-101)']/ancestor::div[@data-testid='stHorizontalBlock']"
         "//button[text()='Restock']", "click", 'When I restock the product "Mechanical keyboard"',
         ".st-key-restock-KB-101 button"),
    case("a", "products", "ProductsPage", "restock_speakers_button",
         "//p[text()='Bookshelf speakers (SP-115)']/ancestor::div[@data-testid='stHorizontalBlock']"
         "//button[text()='Restock']", "click", 'When I restock the product "Bookshelf speakers"',
         after_page="pruned-products", notes="the product was discontinued; the other rows' Restock buttons remain"),
    case("b", "products", "ProductsPage", "discontinue_altavoz_button",
         "//div[@data-testid='column'][.//p[text()='Altavoz portátil (AL-310)']]/following-sibling::div[2]//button",
         "click", 'Cuando retiro el producto "Altavoz portátil"', after_page="pruned-products", lang="es",
         notes="the product was discontinued; the other rows' Discontinue buttons remain"),
    case("c", "products", "ProductsPage", "speakers_stock_cell", "//th[text()='SP-115']/following-sibling::td[4]",
         "text", 'Then the product "SP-115" has "0" in stock', after_page="pruned-products",
         notes="the product was discontinued; the other products' stock cells remain"),
    # the products searched for "audio" (/Products?q=audio)
    case("a", "products-search", "ProductSearchPage", "altavoz_result_name",
         "//tbody/tr[th[text()='AL-310']]/td[1]", "text", 'Then the result "AL-310" is "Altavoz portátil"',
         after_page="pruned-products-search", notes="the product was discontinued; the headphones remain"),
    case("b", "products-search", "ProductSearchPage", "speakers_result_price",
         "//tbody/tr[th[text()='SP-115']]/td[3]", "text", 'Then the result "Bookshelf speakers" costs "€99.00"',
         after_page="pruned-products-search", notes="the product was discontinued; the headphones remain"),
    # a product (/Product?sku=MN-270)
    case("b", "product", "ProductPage", "product_name_heading", "h1[id='27-inch-monitor'] span.st-emotion-cache-10trblm",
         "text", 'Then the product page is titled "27-inch monitor"', "h1[id='27-inch-monitor']"),
    case("a", "product", "ProductPage", "order_history_tab", "#tabs-1-tab-1", "click",
         'When I open the "Order history" tab', "button[role=tab]:has-text('Order history')"),
    # a product's edit form (/Edit_product?sku=HD-330)
    case("a", "edit", "EditProductPage", "name_field", "//label[text()='Name']/following-sibling::div//input", "fill",
         'When I rename the product to "Wireless headphones"', "input[aria-label='Name']", "Wireless headphones"),
    case("b", "edit", "EditProductPage", "stock_increment_button",
         "//div[@data-testid='stNumberInput'][.//p[text()='Stock']]//button[@data-testid='stNumberInput-StepUp']",
         "click", "When I raise the stock by one",
         "[data-testid=stNumberInput]:has(input[aria-label='Stock']) [data-testid=stNumberInputStepUp]"),
    case("a", "edit", "EditProductPage", "save_button", "button[kind=formSubmit]", "click", "When I save the product",
         "[data-testid=stFormSubmitButton] button"),
    case("c", "edit", "EditProductPage", "description_field", "div.css-1om1ktf textarea", "fill",
         'When I set the description to "Over-ear, 40 hours of battery"', "textarea[aria-label='Description']",
         "Over-ear, 40 hours of battery"),
    case("b", "edit", "EditProductPage", "hidden_radio", "div.row-widget.stRadio label:has-text('Hidden')", "click",
         'When I set the visibility to "Hidden"', "[data-testid=stRadio] label:has-text('Hidden')"),
    # the orders (/Orders) and their "Shipped" tab
    case("b", "orders", "OrdersPage", "shipped_tab", "#tabs-bui3-tab-1", "click", 'When I open the "Shipped" tab',
         "button[role=tab]:has-text('Shipped')"),
    case("a", "orders-shipped", "OrdersPage", "first_shipped_customer",
         "#tabs-1-tabpanel-1 tbody tr:first-child td:nth-child(2)", "text",
         'Then the first shipped order is for "Noah Fischer"',
         "[role=tabpanel]:not([hidden]) tbody tr:first-child td:nth-child(2)"),
    case("b", "orders", "OrdersPage", "mark_5003_shipped_button",
         "//p[starts-with(text(),'Order 5003')]/ancestor::div[@data-testid='stHorizontalBlock']"
         "//button[@data-testid='baseButton-secondary']", "click", 'When I mark the order "5003" as shipped',
         after_page="pruned-orders", notes="the customer closed his account; the other open orders remain"),
    case("a", "orders", "OrdersPage", "open_order_product", "#tabs-1-tabpanel-0 tbody tr:nth-child(3) td:nth-child(3)",
         "text", 'Then the open order "5003" is for "Altavoz portátil"', after_page="pruned-orders",
         notes="the order went with the product; the other open orders remain"),
    # the customers (/Customers)
    case("b", "customers", "CustomersPage", "add_customer_button",
         "button[data-testid=baseButton-secondaryFormSubmit]", "click", "When I add the customer",
         "[data-testid=stFormSubmitButton] button"),
    case("b", "customers", "CustomersPage", "invoice_olivia_button",
         "//div[@data-testid='column'][.//p[text()='Olivia Bennett']]/following-sibling::div//button", "click",
         'When I send the invoice to "Olivia Bennett"', ".st-key-invoice-1 button"),
    case("a", "customers", "CustomersPage", "invoice_javier_button",
         "//p[text()='Javier Ortega']/ancestor::div[@data-testid='stHorizontalBlock']//button[text()='Send invoice']",
         "click", 'When I send the invoice to "Javier Ortega"', after_page="pruned-customers",
         notes="the customer closed his account; the other customers' buttons remain"),
    case("b", "customers", "CustomersPage", "javier_email_cell", "//td[text()='javier.ortega@example.es']", "text",
         'Then the customer "Javier Ortega" has the email "javier.ortega@example.es"', after_page="pruned-customers",
         notes="the customer closed his account"),
    case("c", "customers", "CustomersPage", "javier_city_cell",
         "//tr[td[text()='Javier Ortega']]/td[text()='Sevilla']", "text",
         'Entonces el cliente "Javier Ortega" vive en "Sevilla"', after_page="pruned-customers", lang="es",
         notes="the customer closed his account; Sofía Navarro of Valencia remains"),
]
