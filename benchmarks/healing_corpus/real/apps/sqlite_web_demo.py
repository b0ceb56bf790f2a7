"""A small shop database served by sqlite-web, the same data for every release captured.

    python sqlite_web_demo.py PORT WORKDIR

Writes WORKDIR/shop.db (customers, products, orders; a dozen rows each) and serves it on loopback,
ten rows a page, without opening a browser. CORPUS_VARIANT=pruned: the same shop after two
customers, a product and their orders were deleted.
"""
import os
import sqlite3
import sys
from pathlib import Path

CUSTOMERS = [
    ("Ana Ferreira", "ana.ferreira@example.org", "Lisbon", "Portugal", "2023-01-14"),
    ("Bruno Costa", "bruno.costa@example.org", "Porto", "Portugal", "2023-02-03"),
    ("Carla Mendez", "carla.mendez@example.org", "Madrid", "Spain", "2023-02-21"),
    ("Diego Ruiz", "diego.ruiz@example.org", "Seville", "Spain", "2023-03-09"),
    ("Elena Torres", "elena.torres@example.org", "Valencia", "Spain", "2023-04-17"),
    ("Farid Haddad", "farid.haddad@example.org", "Paris", "France", "2023-05-02"),
    ("Greta Lindqvist", "greta.lindqvist@example.org", "Stockholm", "Sweden", "2023-05-30"),
    ("Hugo Martin", "hugo.martin@example.org", "Lyon", "France", "2023-06-12"),
    ("Irene Rossi", "irene.rossi@example.org", "Milan", "Italy", "2023-07-08"),
    ("Jonas Weber", "jonas.weber@example.org", "Berlin", "Germany", "2023-08-19"),
    ("Karen Smith", "karen.smith@example.org", "Leeds", "United Kingdom", "2023-09-25"),
    ("Luis Garcia", "luis.garcia@example.org", "Bilbao", "Spain", "2023-10-31"),
]
PRODUCTS = [
    ("Dune", "Science fiction", 9.99, 14),
    ("Emma", "Classic", 5.50, 8),
    ("Neuromancer", "Science fiction", 8.00, 0),
    ("Rebecca", "Mystery", 7.25, 5),
    ("Ulysses", "Classic", 11.00, 3),
    ("Cien años de soledad", "Novela", 12.50, 9),
    ("La sombra del viento", "Novela", 10.90, 6),
    ("The Hobbit", "Fantasy", 8.75, 20),
    ("Frankenstein", "Classic", 4.99, 11),
    ("Foundation", "Science fiction", 9.25, 7),
    ("Gone Girl", "Mystery", 8.40, 4),
    ("Don Quijote", "Clásico", 13.00, 2),
]
ORDERS = [  # customer, product, quantity, placed, status
    (1, 1, 1, "2024-03-01", "paid"), (2, 3, 2, "2024-03-02", "shipped"), (3, 2, 1, "2024-03-03", "new"),
    (1, 4, 1, "2024-03-04", "paid"), (5, 5, 1, "2024-03-05", "cancelled"), (7, 1, 3, "2024-03-06", "shipped"),
    (4, 6, 1, "2024-03-07", "paid"), (9, 8, 2, "2024-03-08", "new"), (10, 10, 1, "2024-03-09", "shipped"),
    (12, 12, 1, "2024-03-10", "paid"), (3, 7, 1, "2024-03-11", "new"), (11, 11, 2, "2024-03-12", "paid"),
]


def build(path: Path, pruned: bool) -> None:
    db = sqlite3.connect(path)
    db.executescript("""
        CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT NOT NULL, email TEXT UNIQUE, city TEXT,
                                country TEXT, joined DATE);
        CREATE TABLE products (id INTEGER PRIMARY KEY, title TEXT NOT NULL, genre TEXT, price REAL,
                               stock INTEGER DEFAULT 0);
        CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL REFERENCES customers (id),
                             product_id INTEGER NOT NULL REFERENCES products (id), quantity INTEGER DEFAULT 1,
                             placed DATE, status TEXT);
        CREATE INDEX orders_customer_id ON orders (customer_id);
        CREATE INDEX orders_status ON orders (status);
    """)
    db.executemany("INSERT INTO customers (name, email, city, country, joined) VALUES (?, ?, ?, ?, ?)", CUSTOMERS)
    db.executemany("INSERT INTO products (title, genre, price, stock) VALUES (?, ?, ?, ?)", PRODUCTS)
    db.executemany("INSERT INTO orders (customer_id, product_id, quantity, placed, status) VALUES (?, ?, ?, ?, ?)",
                   ORDERS)
    if pruned:
        # the same shop a month later: Carla Mendez and Farid Haddad closed their accounts, Neuromancer
        # left the catalogue, and their orders went with them
        db.execute("DELETE FROM orders WHERE customer_id IN (3, 6) OR product_id = 3")
        db.execute("DELETE FROM customers WHERE id IN (3, 6)")
        db.execute("DELETE FROM products WHERE id = 3")
    db.commit()
    db.close()


def main() -> None:
    port, work = sys.argv[1], Path(sys.argv[2])
    path = work / "shop.db"
    path.unlink(missing_ok=True)
    build(path, os.getenv("CORPUS_VARIANT") == "pruned")
    from sqlite_web.sqlite_web import main as serve
    sys.argv = ["sqlite_web", "--host", "127.0.0.1", "--port", port, "--no-browser", "--rows-per-page", "10",
                str(path)]
    serve()


if __name__ == "__main__":
    main()
