"""A small shop back office built with Streamlit, the same code for every release captured.

    python streamlit_demo.py PORT WORKDIR

Writes a multi-page app into WORKDIR (Overview.py and pages/) and serves it with `streamlit run` on
loopback: Overview (figures, recent orders, a folded note), Products (a search box, a category
filter, an "in stock only" checkbox, the product table and a row of buttons per product), Product
(?sku=...: a product's figures, its tabs of details and orders), Edit product (?sku=...: a form with
a submit button), Orders (tabs of open, shipped and cancelled orders, a button per open order) and
Customers (the customer list, a button per customer, a form to add one). The sidebar lists the pages
and holds the shop's name. No usage statistics, no web fonts fetched: nothing leaves the machine.
CORPUS_VARIANT=pruned: the same shop after two products were discontinued and a customer closed
their account, with their orders.
"""
import os
import sys
from pathlib import Path

PRUNED = os.getenv("CORPUS_VARIANT") == "pruned"

PRODUCTS = [  # sku, name, category, price, stock, supplier
    ("KB-101", "Mechanical keyboard", "Peripherals", 89.0, 14, "Keyworks Ltd"),
    ("MS-204", "Wireless mouse", "Peripherals", 29.5, 0, "Keyworks Ltd"),
    ("MN-270", "27-inch monitor", "Displays", 249.0, 6, "Brightview"),
    ("MN-240", "24-inch monitor", "Displays", 179.0, 11, "Brightview"),
    ("HD-330", "Noise-cancelling headphones", "Audio", 139.0, 3, "Soundhaus"),
    ("SP-115", "Bookshelf speakers", "Audio", 99.0, 0, "Soundhaus"),
    ("CB-050", "USB-C cable 2 m", "Accessories", 12.9, 120, "Cableria"),
    ("DK-600", "Docking station", "Accessories", 159.0, 8, "Cableria"),
    ("TC-900", "Teclado inalámbrico", "Peripherals", 45.0, 22, "Distribuciones Sur"),
    ("AL-310", "Altavoz portátil", "Audio", 59.0, 5, "Distribuciones Sur"),
    ("WC-720", "HD webcam", "Peripherals", 64.0, 9, "Brightview"),
    ("LS-020", "Laptop stand", "Accessories", 34.0, 17, "Cableria"),
]
CUSTOMERS = [  # id, name, email, city, since
    (1, "Olivia Bennett", "olivia.bennett@example.com", "Manchester", "2022-04-11"),
    (2, "Lucas Moreau", "lucas.moreau@example.fr", "Lyon", "2022-06-02"),
    (3, "Sofía Navarro", "sofia.navarro@example.es", "Valencia", "2022-09-19"),
    (4, "Noah Fischer", "noah.fischer@example.de", "Hamburg", "2023-01-07"),
    (5, "Emma Clarke", "emma.clarke@example.com", "Bristol", "2023-02-14"),
    (6, "Javier Ortega", "javier.ortega@example.es", "Sevilla", "2023-05-30"),
    (7, "Mia Jansen", "mia.jansen@example.nl", "Utrecht", "2023-08-21"),
    (8, "Daniel Reyes", "daniel.reyes@example.mx", "Guadalajara", "2024-01-09"),
]
ORDERS = [  # number, customer id, sku, quantity, date, status
    (5001, 1, "KB-101", 1, "2024-05-02", "Open"),
    (5002, 3, "TC-900", 2, "2024-05-03", "Open"),
    (5003, 6, "AL-310", 1, "2024-05-03", "Open"),
    (5004, 2, "MN-270", 1, "2024-05-04", "Open"),
    (5005, 4, "CB-050", 3, "2024-04-28", "Shipped"),
    (5006, 5, "HD-330", 1, "2024-04-29", "Shipped"),
    (5007, 7, "DK-600", 1, "2024-04-30", "Shipped"),
    (5008, 8, "LS-020", 2, "2024-05-01", "Shipped"),
    (5009, 1, "SP-115", 1, "2024-04-25", "Cancelled"),
    (5010, 6, "WC-720", 1, "2024-04-26", "Cancelled"),
]
if PRUNED:  # the speakers and the portable speaker discontinued, Javier Ortega's account closed
    gone_skus, gone_customers = {"SP-115", "AL-310"}, {6}
    PRODUCTS = [p for p in PRODUCTS if p[0] not in gone_skus]
    CUSTOMERS = [c for c in CUSTOMERS if c[0] not in gone_customers]
    ORDERS = [o for o in ORDERS if o[2] not in gone_skus and o[1] not in gone_customers]

PAGES = {"Overview": "overview", "pages/1_Products.py": "products", "pages/2_Product.py": "product",
         "pages/3_Edit_product.py": "edit_product", "pages/4_Orders.py": "orders", "pages/5_Customers.py": "customers"}


def query(name, default=""):
    import streamlit as st
    if hasattr(st, "query_params"):
        return st.query_params.get(name, default)
    return st.experimental_get_query_params().get(name, [default])[0]


def frame(rows, columns):
    import pandas as pd
    return pd.DataFrame(rows, columns=columns).set_index(columns[0])


def customer_name(customer_id):
    return next(c[1] for c in CUSTOMERS if c[0] == customer_id)


def product_name(sku):
    return next(p[1] for p in PRODUCTS if p[0] == sku)


def order_rows(status=None, sku=None):
    return [(number, customer_name(cid), product_name(s), qty, day, st_)
            for number, cid, s, qty, day, st_ in ORDERS if (status is None or st_ == status) and (sku is None or s == sku)]


ORDER_COLUMNS = ["Order", "Customer", "Product", "Qty", "Date", "Status"]


def sidebar():
    import streamlit as st
    st.sidebar.markdown("**Northwind Gadgets** back office")
    st.sidebar.caption("Signed in as ops@northwind.example")


def overview():
    import streamlit as st
    st.set_page_config(page_title="Overview · Northwind Gadgets", layout="wide")
    sidebar()
    st.title("Shop overview")
    columns = st.columns(4)
    columns[0].metric("Products", len(PRODUCTS))
    columns[1].metric("Open orders", sum(1 for o in ORDERS if o[5] == "Open"), delta="+2 today")
    columns[2].metric("Out of stock", sum(1 for p in PRODUCTS if p[4] == 0), delta="-1", delta_color="inverse")
    columns[3].metric("Customers", len(CUSTOMERS))
    st.subheader("Recent orders")
    st.table(frame(order_rows()[:6], ORDER_COLUMNS))
    with st.expander("About this back office"):
        st.write("Stock counts are refreshed every night from the warehouse. Contact ops@northwind.example "
                 "for access.")
    st.button("Refresh figures")


def products():
    import streamlit as st
    st.set_page_config(page_title="Products · Northwind Gadgets", layout="wide")
    sidebar()
    st.title("Products")
    left, middle, right = st.columns([3, 2, 1])
    search = left.text_input("Search products", value=query("q"), placeholder="Name, SKU or supplier")
    categories = ["All categories"] + sorted({p[2] for p in PRODUCTS})
    category = middle.selectbox("Category", categories)
    in_stock = right.checkbox("In stock only")
    rows = [p for p in PRODUCTS if (not search or search.lower() in " ".join(map(str, p)).lower())
            and (category == "All categories" or p[2] == category) and (not in_stock or p[4] > 0)]
    st.caption(f"{len(rows)} of {len(PRODUCTS)} products")
    st.table(frame([(p[0], p[1], p[2], f"€{p[3]:.2f}", p[4], p[5]) for p in rows],
                   ["SKU", "Name", "Category", "Price", "Stock", "Supplier"]))
    st.subheader("Quick actions")
    for sku, name, *_ in rows:
        cells = st.columns([3, 1, 1])
        cells[0].write(f"{name} ({sku})")
        cells[1].button("Restock", key=f"restock-{sku}")
        cells[2].button("Discontinue", key=f"discontinue-{sku}")
    st.download_button("Export CSV", data="sku,name\n", file_name="products.csv")


def product():
    import streamlit as st
    st.set_page_config(page_title="Product · Northwind Gadgets", layout="wide")
    sidebar()
    sku = query("sku", "MN-270")
    record = next(p for p in PRODUCTS if p[0] == sku)
    st.title(record[1])
    st.caption(f"SKU {record[0]} · {record[2]}")
    columns = st.columns(3)
    columns[0].metric("Price", f"€{record[3]:.2f}")
    columns[1].metric("In stock", record[4])
    columns[2].metric("Orders", len(order_rows(sku=sku)))
    details, history = st.tabs(["Details", "Order history"])
    with details:
        st.markdown(f"**Supplier:** {record[5]}")
        st.markdown(f"**Category:** {record[2]}")
        st.markdown("Ships within 2 working days from the Leeds warehouse.")
    with history:
        st.table(frame(order_rows(sku=sku) or [(0, "-", "-", 0, "-", "-")], ORDER_COLUMNS))
    with st.expander("Warehouse notes"):
        st.write("Shelf B-12. Fragile: pack with corner protectors.")
    st.button("Edit product")


def edit_product():
    import streamlit as st
    st.set_page_config(page_title="Edit product · Northwind Gadgets", layout="wide")
    sidebar()
    sku = query("sku", "HD-330")
    record = next(p for p in PRODUCTS if p[0] == sku)
    st.header(f"Edit {record[1]}")
    categories = sorted({p[2] for p in PRODUCTS})
    with st.form("edit-product"):
        st.text_input("Name", value=record[1])
        st.selectbox("Category", categories, index=categories.index(record[2]))
        st.number_input("Price (€)", value=record[3], step=0.5)
        st.number_input("Stock", value=record[4], step=1)
        st.text_area("Description", value="Over-ear, 30 hours of battery, USB-C charging.")
        st.radio("Visibility", ["Published", "Hidden"], horizontal=True)
        st.checkbox("Featured on the home page", value=True)
        st.form_submit_button("Save changes")
    st.button("Cancel")


def orders():
    import streamlit as st
    st.set_page_config(page_title="Orders · Northwind Gadgets", layout="wide")
    sidebar()
    st.title("Orders")
    status = st.radio("Show", ["All", "This week", "This month"], horizontal=True)
    open_tab, shipped_tab, cancelled_tab = st.tabs(["Open", "Shipped", "Cancelled"])
    with open_tab:
        rows = order_rows("Open")
        st.table(frame(rows, ORDER_COLUMNS))
        for number, customer, product_, *_ in rows:
            cells = st.columns([4, 1])
            cells[0].write(f"Order {number}: {product_} for {customer}")
            cells[1].button("Mark shipped", key=f"ship-{number}")
    with shipped_tab:
        st.table(frame(order_rows("Shipped"), ORDER_COLUMNS))
    with cancelled_tab:
        st.table(frame(order_rows("Cancelled") or [(0, "-", "-", 0, "-", "-")], ORDER_COLUMNS))
    st.caption(f"Period: {status}")


def customers():
    import streamlit as st
    st.set_page_config(page_title="Customers · Northwind Gadgets", layout="wide")
    sidebar()
    st.title("Customers")
    city = st.selectbox("City", ["All cities"] + sorted(c[3] for c in CUSTOMERS))
    rows = [c for c in CUSTOMERS if city == "All cities" or c[3] == city]
    st.table(frame(rows, ["ID", "Name", "Email", "City", "Customer since"]))
    for cid, name, *_ in rows:
        cells = st.columns([4, 1])
        cells[0].write(name)
        cells[1].button("Send invoice", key=f"invoice-{cid}")
    with st.form("new-customer", clear_on_submit=True):
        st.subheader("Add a customer")
        st.text_input("Full name")
        st.text_input("Email address")
        st.text_input("City")
        st.form_submit_button("Add customer")


def write_app(work: Path) -> Path:
    (work / "pages").mkdir(parents=True, exist_ok=True)
    for name, function in PAGES.items():
        path = work / (name if name.endswith(".py") else name + ".py")
        path.write_text(f"import sys\nsys.path.insert(0, {str(Path(__file__).parent)!r})\n"
                        f"import streamlit_demo\nstreamlit_demo.{function}()\n", encoding="utf-8")
    return work / "Overview.py"


if __name__ == "__main__":
    port, work = sys.argv[1], Path(sys.argv[2])
    main = write_app(work)
    env = dict(os.environ, HOME=str(work), STREAMLIT_BROWSER_GATHER_USAGE_STATS="false")
    os.chdir(work)  # the server replaces this process, so that stopping it stops the server
    os.execve(sys.executable, [sys.executable, "-m", "streamlit", "run", str(main), "--server.port", port,
                               "--server.address", "127.0.0.1", "--server.headless", "true",
                               "--browser.gatherUsageStats", "false", "--server.fileWatcherType", "none",
                               "--global.developmentMode", "false"], env)
