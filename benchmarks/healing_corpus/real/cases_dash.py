"""Dash (the Crankset Cycles orders desk of apps/dash_demo.py: dashboard, orders, orders filtered to "Shipped", an
order, the order's "History" tab, the new-order form, customers): page objects and steps written against 2.3.1 and
2.18.2, healed on 2.18.2 and 4.5.2. "pruned": the same release after the customer "Tomás Herrera" closed his
account, with his orders (1043, 1047, 1049): the orders fit on one page of the table."""

PAIRS = {"a": ("2.3.1", "2.18.2"), "b": ("2.18.2", "4.5.2"), "c": ("2.3.1", "4.5.2")}


def case(pair, page, po, element, selector, action, step, target=None, value="", after_page=None, lang="en",
         notes=""):
    old, new = PAIRS[pair]
    return {"id": f"dash-{pair}-{page}-{element}".replace("_", "-"), "app": "dash", "pair": f"{old}->{new}",
            "before": f"dash-{old}-{page}", "after": f"dash-{new}-{after_page or page}", "page": po,
            "element": element, "failed_selector": selector, "action": action, "value": value, "step": step,
            "target": target, "family": "real-release", "lang": lang, "notes": notes}


GONE = "the customer closed his account; the other customers' orders remain"

CASES = [
    # the dashboard (/)
    case("a", "dashboard", "DashboardPage", "zoom_in_button", "#modebar-e07794 a[data-title='Zoom in']", "click",
         'When I zoom in on the "Orders per day" chart', "#orders-per-day .modebar-btn[data-title='Zoom in']"),
    case("b", "dashboard", "DashboardPage", "download_chart_button", "a.modebar-btn[data-title='Download plot as a png']",
         "click", 'When I download the "Orders per day" chart as a picture',
         "#orders-per-day .modebar-btn[data-title='Download plot as a PNG']"),
    case("c", "dashboard", "DashboardPage", "reset_axes_button", "//div[@id='orders-per-day']//a[@data-title='Reset axes']",
         "click", "When I reset the chart's axes", "#orders-per-day .modebar-btn[data-title='Reset axes']"),
    case("a", "dashboard", "DashboardPage", "recent_order_1049_customer",
         "//div[@id='recent-orders']//tr[td[@data-dash-column='order']/div[text()='1049']]/td[@data-dash-column='customer']",
         "text", 'Then the recent order "1049" is from "Tomás Herrera"', after_page="pruned-dashboard", notes=GONE),
    case("b", "dashboard", "DashboardPage", "recent_order_1047_total",
         "//div[@id='recent-orders']//td[@data-dash-column='order'][div[text()='1047']]"
         "/following-sibling::td[@data-dash-column='total']", "text", 'Then the recent order "1047" totals "€61.80"',
         after_page="pruned-dashboard", notes=GONE),
    # the orders (/orders)
    case("a", "orders", "OrdersPage", "status_filter", "input#status-filter", "click",
         'When I filter the orders by the status "Paid"', "#status-filter input[role=combobox]"),
    case("b", "orders", "OrdersPage", "status_filter_placeholder", "#status-filter .Select-placeholder", "text",
         'Then the status filter shows "All statuses"', "#status-filter-value"),
    case("b", "orders", "OrdersPage", "search_box", "input.dash-input[type=search]", "fill",
         'When I search the orders for "Atkins"', "#order-search", "Atkins"),
    case("a", "orders", "OrdersPage", "select_order_1047_checkbox",
         "//tr[td[@data-dash-column='order']/div[text()='1047']]//input[@type='checkbox']", "click",
         'When I select the order "1047"', after_page="pruned-orders", notes=GONE),
    case("b", "orders", "OrdersPage", "order_1049_total",
         "//tr[td/div[text()='1049']]/td[@data-dash-column='total']", "text", 'Then the order "1049" totals "€54.00"',
         after_page="pruned-orders", notes=GONE),
    case("c", "orders", "OrdersPage", "next_page_button", ".previous-next-container button.next-page", "click",
         "When I go to the next page of orders", after_page="pruned-orders",
         notes="the remaining orders fit on one page: the table shows no pager"),
    case("a", "orders", "OrdersPage", "page_count", "div.page-number div.last-page", "text",
         'Then the orders table has "2" pages', after_page="pruned-orders",
         notes="the remaining orders fit on one page: the table shows no pager"),
    case("c", "orders", "OrdersPage", "open_order_1043_link", "//ul[@class='open-orders']//a[text()='Order 1043']",
         "click", 'When I open the order "1043" from the open orders', after_page="pruned-orders", notes=GONE),
    case("b", "orders", "OrdersPage", "open_order_1043_entry",
         "//ul[@class='open-orders']/li[contains(., 'Tomás Herrera')]", "text",
         'Entonces el pedido abierto "1043" es de "Tomás Herrera"', after_page="pruned-orders", lang="es", notes=GONE),
    # the orders filtered to "Shipped" (/orders?status=Shipped)
    case("b", "orders-shipped", "OrdersPage", "status_filter_value",
         "//div[@id='status-filter']//span[@class='Select-value-label']", "text",
         'Then the status filter shows "Shipped"', "#status-filter-value"),
    case("b", "orders-shipped", "OrdersPage", "clear_status_button", "span.Select-clear-zone[title='Clear value']",
         "click", "When I clear the status filter", "#status-filter .dash-dropdown-clear"),
    case("a", "orders-shipped", "OrdersPage", "shipped_herrera_customer",
         "//div[@id='orders-table']//div[text()='Tomás Herrera']", "text",
         'Then the shipped order "1047" is for "Tomás Herrera"', after_page="pruned-orders-shipped", notes=GONE),
    case("c", "orders-shipped", "OrdersPage", "select_shipped_1047_checkbox",
         "//td[@data-dash-column='order'][div[text()='1047']]/preceding-sibling::td[@class='dash-select-cell']/input",
         "click", 'Cuando selecciono el pedido enviado "1047"', after_page="pruned-orders-shipped", lang="es",
         notes=GONE),
    # an order (/orders/1046) and its "History" tab
    case("b", "order", "OrderPage", "shipping_tab", "div.jsx-2137964197.tab:nth-child(2)", "click",
         'When I open the "Shipping" tab', "#order-tabs .tab:has-text('Shipping')"),
    case("c", "order", "OrderPage", "selected_tab_label", "#order-tabs div.tab--selected > span.jsx-2137964197", "text",
         'Then the selected tab is "Items"', "#order-tabs .tab--selected span"),
    case("b", "order-history", "OrderPage", "last_history_entry",
         "div.jsx-4017309047.tab-content ol.history li:last-child", "text",
         'Then the last history entry is "Handed to the carrier"', "ol.history li:last-child"),
    case("c", "order-history", "OrderPage", "history_note_field", "div.jsx-4017309047.tab-content > textarea", "fill",
         'When I add the note "Customer called about the delivery"', "#history-note",
         "Customer called about the delivery"),
    # the new-order form (/orders/new)
    case("c", "new-order", "NewOrderPage", "product_dropdown", "input#new-product", "click",
         'When I choose the product "Mini pump (PU-MIN)"', "button#new-product"),
    case("b", "new-order", "NewOrderPage", "quantity_field", "input.dash-input[type=number]", "fill",
         'When I set the quantity to "2"', "#new-quantity", "2"),
    case("c", "new-order", "NewOrderPage", "delivery_date_field", "input#date.DateInput_input", "fill",
         'When I set the delivery date to "2024-06-21"', "#new-delivery", "2024-06-21"),
    case("c", "new-order", "NewOrderPage", "express_radio",
         "//div[@id='new-shipping']/label[text()='Express (next day)']/input", "click",
         'When I choose the shipping "Express (next day)"', "#new-shipping input[value=Phone]"),
    case("b", "new-order", "NewOrderPage", "pickup_radio",
         "//label[contains(., 'Recogida en tienda')]/input[@type='radio']", "click",
         'Cuando elijo el envío "Recogida en tienda"', "#new-shipping input[value=Tienda]", lang="es"),
    case("b", "new-order", "NewOrderPage", "gift_wrap_checkbox", "#new-extras > label:nth-child(1) > input[type=checkbox]",
         "click", 'When I tick "Gift wrap"', "#new-extras input[value=gift]"),
    case("c", "new-order", "NewOrderPage", "discount_10_mark", "//span[@class='rc-slider-mark-text'][text()='10%']",
         "click", 'When I set the discount to "10%"', "#new-discount .dash-slider-mark:text-is('10%')"),
    case("a", "customers", "CustomersPage", "delete_herrera_button",
         "//tr[td/div[text()='Tomás Herrera']]/td[@class='dash-delete-cell']", "click",
         'When I delete the customer "Tomás Herrera"', after_page="pruned-customers",
         notes="the customer closed his account; the other customers' delete buttons remain"),
    case("a", "customers", "CustomersPage", "herrera_orders_cell",
         "//tr[td/div[text()='Tomás Herrera']]/td[@data-dash-column='orders']", "text",
         'Then the customer "Tomás Herrera" has "3" orders', after_page="pruned-customers",
         notes="the customer closed his account"),
    case("c", "customers", "CustomersPage", "herrera_email_cell", "//div[text()='tomas.herrera@example.es']", "text",
         'Then the customer "Tomás Herrera" has the email "tomas.herrera@example.es"', after_page="pruned-customers",
         notes="the customer closed his account"),
    case("b", "customers", "CustomersPage", "select_herrera_radio",
         "//td[@data-dash-column='name'][div[text()='Tomás Herrera']]/preceding-sibling::td[@class='dash-select-cell']/input",
         "click", 'Cuando selecciono al cliente "Tomás Herrera"', after_page="pruned-customers", lang="es",
         notes="the customer closed his account; the other customers' radio buttons remain"),
    case("c", "customers", "CustomersPage", "invite_email_field", "//div[@class='form']/input[@type='email']", "fill",
         'When I invite the customer "nuria.sanz@example.es"', "#invite-email", "nuria.sanz@example.es"),
]
