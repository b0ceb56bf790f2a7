"""A bicycle shop's orders desk built with Dash, the same code for every release captured.

    python dash_demo.py PORT

One Dash app on loopback, its pages routed by dcc.Location: / (the dashboard: figures, orders per
day, recent orders), /orders (the orders table: sorting, a filter row, row selection, CSV export, a
status dropdown, a search box, bulk buttons; ?status=... and ?q=... preset the filters), /orders/<number>
(an order: its fields, tabs of items, shipping and history, action buttons), /orders/new (the
new-order form: dropdowns, a quantity, a discount slider, a date picker, radio items, a checklist,
a submit button) and /customers (the customers table with deletable rows, the selected customer's
card, an invite form). Scripts are served by the app itself: nothing leaves the machine.
CORPUS_VARIANT=pruned: the same shop after the customer Tomás Herrera closed his account, his three
orders (1043, 1047, 1049) with it: the rest fit on one page of the orders table.
"""
import os
import sys
from urllib.parse import parse_qs

from dash import Dash, Input, Output, State, dash_table, dcc, html

PRUNED = os.getenv("CORPUS_VARIANT") == "pruned"

CUSTOMERS = [  # id, name, email, city, since
    (1, "Hannah Whitfield", "hannah.whitfield@example.co.uk", "Leeds", "2021-03-14"),
    (2, "Tomás Herrera", "tomas.herrera@example.es", "Bilbao", "2021-06-02"),
    (3, "Priya Raman", "priya.raman@example.co.uk", "London", "2021-11-20"),
    (4, "George Atkins", "george.atkins@example.co.uk", "York", "2022-02-08"),
    (5, "Lucía Domínguez", "lucia.dominguez@example.es", "Granada", "2022-05-17"),
    (6, "Oskar Lindqvist", "oskar.lindqvist@example.se", "Malmö", "2022-09-01"),
    (7, "Chloe Park", "chloe.park@example.co.uk", "Cardiff", "2023-01-23"),
    (8, "Mateo Vidal", "mateo.vidal@example.es", "Valencia", "2023-04-11"),
]
PRODUCTS = [  # sku, name, price
    ("TY-728", "Road tyre 700x28", 38.5),
    ("LU-100", "Chain lube 100 ml", 9.9),
    ("HE-AM", "Helmet Aero M", 89.0),
    ("BI-750", "Bidón 750 ml", 7.5),
    ("LT-USB", "Luz trasera USB", 24.0),
    ("BP-DSC", "Disc brake pads", 19.9),
    ("SA-CMF", "Saddle Comfort", 54.0),
    ("PU-MIN", "Mini pump", 22.0),
    ("CA-134", "Cassette 11-34", 64.5),
]
ORDERS = [  # number, customer id, date, status, channel, items (sku, quantity)
    (1052, 3, "2024-06-14", "Open", "Web", [("HE-AM", 1), ("LT-USB", 1)]),
    (1051, 5, "2024-06-14", "Open", "Tienda", [("BI-750", 2)]),
    (1050, 1, "2024-06-13", "Paid", "Web", [("TY-728", 2), ("LU-100", 1)]),
    (1049, 2, "2024-06-12", "Cancelled", "Web", [("SA-CMF", 1)]),
    (1048, 7, "2024-06-12", "Paid", "Phone", [("CA-134", 1)]),
    (1047, 2, "2024-06-11", "Shipped", "Web", [("BP-DSC", 2), ("PU-MIN", 1)]),
    (1046, 4, "2024-06-10", "Shipped", "Web", [("TY-728", 1), ("BP-DSC", 1), ("LU-100", 2)]),
    (1045, 8, "2024-06-09", "Shipped", "Tienda", [("LT-USB", 2)]),
    (1044, 6, "2024-06-08", "Shipped", "Web", [("HE-AM", 1)]),
    (1043, 2, "2024-06-07", "Open", "Phone", [("TY-728", 2)]),
    (1042, 1, "2024-06-05", "Shipped", "Web", [("SA-CMF", 1), ("BI-750", 1)]),
    (1041, 5, "2024-06-03", "Cancelled", "Web", [("PU-MIN", 1)]),
]
if PRUNED:  # Tomás Herrera's account closed, his orders with it
    CUSTOMERS = [c for c in CUSTOMERS if c[0] != 2]
    ORDERS = [o for o in ORDERS if o[1] != 2]

STATUSES = ["Open", "Paid", "Shipped", "Cancelled"]
SHIPPING = {"Web": "Standard (3-5 days)", "Phone": "Express (next day)", "Tienda": "Recogida en tienda"}
HISTORY = {"Open": ["Placed"], "Paid": ["Placed", "Payment received"],
           "Shipped": ["Placed", "Payment received", "Packed", "Handed to the carrier"],
           "Cancelled": ["Placed", "Cancelled by the customer"]}


def customer(customer_id):
    return next(c for c in CUSTOMERS if c[0] == customer_id)


def product(sku):
    return next(p for p in PRODUCTS if p[0] == sku)


def total(items):
    return sum(product(sku)[2] * quantity for sku, quantity in items)


def money(amount):
    return f"€{amount:,.2f}"


def order_rows(status=None, search=""):
    rows = []
    for number, customer_id, day, state, channel, items in ORDERS:
        name, email = customer(customer_id)[1:3]
        if status and state != status or search and search.lower() not in f"{number} {name} {email}".lower():
            continue
        rows.append({"order": number, "customer": name, "date": day, "items": sum(q for _, q in items),
                     "total": money(total(items)), "status": state, "channel": channel})
    return rows


ORDER_COLUMNS = [{"name": "Order", "id": "order"}, {"name": "Customer", "id": "customer"},
                 {"name": "Date", "id": "date"}, {"name": "Items", "id": "items"},
                 {"name": "Total", "id": "total"}, {"name": "Status", "id": "status"},
                 {"name": "Channel", "id": "channel"}]


def card(label, value, note=""):
    return html.Div(className="card", children=[html.Div(label, className="card-label"),
                                                html.Div(value, className="card-value"),
                                                html.Div(note, className="card-note")])


def dashboard():
    days = sorted({o[2] for o in ORDERS})
    figure = {"data": [{"type": "bar", "x": days, "y": [sum(1 for o in ORDERS if o[2] == d) for d in days],
                        "name": "Orders"}],
              "layout": {"title": {"text": "Orders per day"}, "height": 300, "margin": {"l": 40, "r": 20, "t": 50, "b": 40}}}
    open_orders = sum(1 for o in ORDERS if o[3] == "Open")
    return html.Div([
        html.H1("Dashboard"),
        html.Div(className="cards", children=[
            card("Open orders", str(open_orders), "waiting to be paid"),
            card("Revenue in June", money(sum(total(o[5]) for o in ORDERS if o[3] != "Cancelled"))),
            card("Customers", str(len(CUSTOMERS))),
            card("Shipped this week", str(sum(1 for o in ORDERS if o[3] == "Shipped" and o[2] >= "2024-06-08"))),
        ]),
        dcc.Graph(id="orders-per-day", figure=figure, config={"displaylogo": False}),
        html.H2("Recent orders"),
        dash_table.DataTable(id="recent-orders", columns=ORDER_COLUMNS[:3] + ORDER_COLUMNS[4:6],
                             data=order_rows()[:6], style_cell={"textAlign": "left"}),
        dcc.Link("View all orders", href="/orders", className="more-link"),
    ])


def orders_page(query):
    status = query.get("status", [None])[0]
    search = query.get("q", [""])[0]
    return html.Div([
        html.H1("Orders"),
        html.Div(className="filters", children=[
            html.Label("Status", htmlFor="status-filter"),
            dcc.Dropdown(id="status-filter", options=[{"label": s, "value": s} for s in STATUSES], value=status,
                         placeholder="All statuses", clearable=True, style={"width": "220px"}),
            html.Label("Search", htmlFor="order-search"),
            dcc.Input(id="order-search", type="search", value=search, placeholder="Order number, customer or email",
                      debounce=True),
            html.Button("Search", id="search-button", n_clicks=0),
        ]),
        html.P(id="order-count", className="count"),
        dash_table.DataTable(id="orders-table", columns=ORDER_COLUMNS, data=order_rows(status, search),
                             sort_action="native", filter_action="native", row_selectable="multi",
                             selected_rows=[], page_action="native", page_size=10, export_format="csv",
                             style_cell={"textAlign": "left"}),
        html.Div(className="bulk-actions", children=[
            html.Button("Mark selected as shipped", id="ship-selected", n_clicks=0, className="button primary"),
            dcc.Link("New order", href="/orders/new", className="button"),
        ]),
        html.Div(id="bulk-message", className="message"),
        html.H2("Open orders"),
        html.Ul(className="open-orders", children=[
            html.Li([dcc.Link(f"Order {row['order']}", href=f"/orders/{row['order']}"),
                     f" — {row['customer']}, {row['total']}"]) for row in order_rows("Open")]),
    ])


def order_page(number):
    record = next((o for o in ORDERS if o[0] == number), None)
    if record is None:
        return html.Div([html.H1("Order not found"), dcc.Link("Back to orders", href="/orders")])
    _, customer_id, day, state, channel, items = record
    name, email, city = customer(customer_id)[1:4]
    lines = [html.Tr([html.Td(product(sku)[1]), html.Td(sku), html.Td(quantity), html.Td(money(product(sku)[2])),
                      html.Td(money(product(sku)[2] * quantity))]) for sku, quantity in items]
    return html.Div([
        dcc.Link("← Orders", href="/orders", className="back-link"),
        html.H1(f"Order {number}"),
        html.Dl(className="order-fields", children=[
            html.Dt("Customer"), html.Dd(name), html.Dt("Email"), html.Dd(email), html.Dt("City"), html.Dd(city),
            html.Dt("Date"), html.Dd(day), html.Dt("Status"), html.Dd(state, className=f"status status-{state.lower()}"),
            html.Dt("Total"), html.Dd(money(total(items))),
        ]),
        dcc.Tabs(id="order-tabs", value="items", children=[
            dcc.Tab(label="Items", value="items", children=[html.Table(className="items", children=[
                html.Thead(html.Tr([html.Th(h) for h in ("Product", "SKU", "Qty", "Price", "Line total")])),
                html.Tbody(lines)])]),
            dcc.Tab(label="Shipping", value="shipping", children=[
                html.P(f"Method: {SHIPPING[channel]}"), html.P(f"Address: {name}, {city}"),
                dcc.Checklist(id="shipping-options", options=[{"label": "Signature required", "value": "signature"},
                                                              {"label": "Leave with a neighbour", "value": "neighbour"}],
                              value=["signature"])]),
            dcc.Tab(label="History", value="history", children=[
                html.Ol(className="history", children=[html.Li(step) for step in HISTORY[state]]),
                dcc.Textarea(id="history-note", placeholder="Add a note to the history", style={"width": "100%"}),
                html.Button("Add note", id="add-note", n_clicks=0, className="button")]),
        ]),
        html.Div(className="order-actions", children=[
            html.Button("Mark as shipped", id="ship-order", n_clicks=0, className="button primary",
                        disabled=state != "Paid"),
            html.Button("Print invoice", id="print-invoice", n_clicks=0, className="button"),
            html.Button("Cancel order", id="cancel-order", n_clicks=0, className="button danger"),
        ]),
    ])


def new_order_page():
    return html.Div([
        html.H1("New order"),
        html.Div(className="form", children=[
            html.Label("Customer", htmlFor="new-customer"),
            dcc.Dropdown(id="new-customer", options=[{"label": c[1], "value": c[0]} for c in CUSTOMERS],
                         placeholder="Choose a customer"),
            html.Label("Product", htmlFor="new-product"),
            dcc.Dropdown(id="new-product", options=[{"label": f"{p[1]} ({p[0]})", "value": p[0]} for p in PRODUCTS],
                         placeholder="Choose a product"),
            html.Label("Quantity", htmlFor="new-quantity"),
            dcc.Input(id="new-quantity", type="number", min=1, step=1, value=1),
            html.Label("Discount (%)", htmlFor="new-discount"),
            dcc.Slider(id="new-discount", min=0, max=20, step=5, value=0,
                       marks={v: f"{v}%" for v in range(0, 25, 5)}),
            html.Label("Delivery date", htmlFor="new-delivery"),
            dcc.DatePickerSingle(id="new-delivery", date="2024-06-20", display_format="YYYY-MM-DD"),
            html.Label("Shipping"),
            dcc.RadioItems(id="new-shipping", options=[{"label": v, "value": k} for k, v in SHIPPING.items()],
                           value="Web"),
            dcc.Checklist(id="new-extras", options=[{"label": "Gift wrap", "value": "gift"},
                                                    {"label": "Send confirmation email", "value": "email"}],
                          value=["email"]),
            html.Label("Notes", htmlFor="new-notes"),
            dcc.Textarea(id="new-notes", placeholder="Anything the workshop should know"),
            html.Div(className="form-actions", children=[
                html.Button("Create order", id="create-order", n_clicks=0, type="submit", className="button primary"),
                dcc.Link("Cancel", href="/orders", className="button"),
            ]),
            html.Div(id="create-message", className="message"),
        ]),
    ])


def customer_rows():
    return [{"name": c[1], "email": c[2], "city": c[3], "since": c[4],
             "orders": sum(1 for o in ORDERS if o[1] == c[0])} for c in CUSTOMERS]


def customers_page():
    return html.Div([
        html.H1("Customers"),
        dash_table.DataTable(id="customers-table",
                             columns=[{"name": "Name", "id": "name"}, {"name": "Email", "id": "email"},
                                      {"name": "City", "id": "city"}, {"name": "Customer since", "id": "since"},
                                      {"name": "Orders", "id": "orders"}],
                             data=customer_rows(), row_selectable="single", selected_rows=[0], sort_action="native",
                             row_deletable=True,
                             style_cell={"textAlign": "left"}),
        html.Div(id="customer-card", className="customer-card"),
        html.H2("Invite a customer"),
        html.Div(className="form", children=[
            dcc.Input(id="invite-email", type="email", placeholder="Email address"),
            html.Button("Send invitation", id="send-invite", n_clicks=0, className="button"),
        ]),
    ])


STYLE = """
body { font-family: sans-serif; margin: 0; color: #222; }
.topbar { display: flex; gap: 24px; align-items: center; padding: 12px 24px; background: #1f3b4d; color: #fff; }
.topbar .brand { font-weight: bold; font-size: 18px; }
.topbar .nav-link { color: #fff; margin-right: 16px; text-decoration: none; }
.topbar .user { margin-left: auto; font-size: 13px; }
.page { padding: 16px 24px; }
.cards { display: flex; gap: 16px; }
.card { border: 1px solid #ccc; border-radius: 6px; padding: 12px 16px; min-width: 160px; }
.card-value { font-size: 24px; font-weight: bold; }
.filters, .bulk-actions, .order-actions, .form-actions { display: flex; gap: 12px; align-items: center; margin: 12px 0; }
.form { display: flex; flex-direction: column; gap: 8px; max-width: 480px; }
.button { padding: 6px 12px; border: 1px solid #888; border-radius: 4px; background: #f4f4f4; }
.button.primary { background: #1f6feb; color: #fff; }
.button.danger { background: #c62828; color: #fff; }
.footer { padding: 12px 24px; color: #666; font-size: 12px; border-top: 1px solid #ddd; }
"""

app = Dash(__name__, title="Crankset Cycles · Orders", suppress_callback_exceptions=True)
app.index_string = """<!DOCTYPE html>
<html>
    <head>
        {%metas%}
        <title>{%title%}</title>
        {%favicon%}
        {%css%}
        <style>""" + STYLE + """</style>
    </head>
    <body>
        {%app_entry%}
        <footer>
            {%config%}
            {%scripts%}
            {%renderer%}
        </footer>
    </body>
</html>"""
app.layout = html.Div([
    dcc.Location(id="url"),
    html.Header(className="topbar", children=[
        html.Span("Crankset Cycles", className="brand"),
        html.Nav(className="nav", children=[
            dcc.Link("Dashboard", href="/", className="nav-link"),
            dcc.Link("Orders", href="/orders", className="nav-link"),
            dcc.Link("New order", href="/orders/new", className="nav-link"),
            dcc.Link("Customers", href="/customers", className="nav-link"),
        ]),
        html.Span("Signed in as desk@crankset.example", className="user"),
    ]),
    html.Main(id="page", className="page"),
    html.Footer("Crankset Cycles back office · orders desk", className="footer"),
])


@app.callback(Output("page", "children"), Input("url", "pathname"), State("url", "search"))
def route(pathname, search):
    query = parse_qs((search or "").lstrip("?"))
    if pathname in ("/", None):
        return dashboard()
    if pathname == "/orders":
        return orders_page(query)
    if pathname == "/orders/new":
        return new_order_page()
    if pathname.startswith("/orders/") and pathname.rsplit("/", 1)[1].isdigit():
        return order_page(int(pathname.rsplit("/", 1)[1]))
    if pathname == "/customers":
        return customers_page()
    return html.Div([html.H1("Page not found"), dcc.Link("Back to the dashboard", href="/")])


@app.callback(Output("orders-table", "data"), Output("order-count", "children"),
              Input("status-filter", "value"), Input("search-button", "n_clicks"), State("order-search", "value"))
def filter_orders(status, _clicks, search):
    rows = order_rows(status, search or "")
    return rows, f"{len(rows)} of {len(ORDERS)} orders"


@app.callback(Output("bulk-message", "children"), Input("ship-selected", "n_clicks"),
              State("orders-table", "selected_rows"), prevent_initial_call=True)
def ship_selected(_clicks, selected):
    return f"{len(selected or [])} orders marked as shipped"


@app.callback(Output("customer-card", "children"), Input("customers-table", "selected_rows"))
def customer_card(selected):
    if not selected:
        return "Select a customer to see their orders."
    row = customer_rows()[selected[0]]
    return [html.H3(row["name"]), html.P(row["email"]), html.P(f"{row['city']} · customer since {row['since']}"),
            html.P(f"{row['orders']} orders"),
            dcc.Link(f"Orders of {row['name']}", href=f"/orders?q={row['email']}")]


@app.callback(Output("create-message", "children"), Input("create-order", "n_clicks"),
              State("new-customer", "value"), State("new-product", "value"), prevent_initial_call=True)
def create_order(_clicks, customer_id, sku):
    return "Choose a customer and a product." if not (customer_id and sku) else "Order created."


if __name__ == "__main__":
    port = int(sys.argv[1])
    run = getattr(app, "run", None) or app.run_server
    run(host="127.0.0.1", port=port, debug=False)
