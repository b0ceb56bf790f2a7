"""A bookshop back office on sqladmin (authors, books, orders), the same code for every release captured.

    python sqladmin_demo.py PORT WORKDIR

Writes WORKDIR/bookshop.db (a dozen books by eight authors, a dozen orders) and serves the admin
under /admin/ on loopback with uvicorn. CORPUS_VARIANT=pruned: the same shop after the author
"Terry Brooks" (with his book and its order), the book "Sense and Sensibility" (with its order, of
"Emily Clark") and the order of "Mario López" were deleted; "Terry Pratchett", "Pride and
Prejudice", "Emily Clarke" and "María López" stay.
"""
import datetime
import os
import sys
from pathlib import Path

import sqladmin
import uvicorn
from sqladmin import Admin, ModelView
from sqlalchemy import Boolean, Column, Date, Float, ForeignKey, Integer, String, Text, create_engine
from sqlalchemy.orm import declarative_base, relationship, sessionmaker
from starlette.applications import Starlette
from starlette.responses import RedirectResponse

try:  # the list's filter panel (not in 0.16)
    from sqladmin.filters import AllUniqueStringValuesFilter, BooleanFilter
except ImportError:
    AllUniqueStringValuesFilter = BooleanFilter = None

Base = declarative_base()


class Author(Base):
    __tablename__ = "authors"
    id = Column(Integer, primary_key=True)
    name = Column(String(120), nullable=False)
    country = Column(String(60))
    born = Column(Integer)
    books = relationship("Book", back_populates="author")

    def __str__(self):
        return self.name


class Book(Base):
    __tablename__ = "books"
    id = Column(Integer, primary_key=True)
    title = Column(String(160), nullable=False)
    genre = Column(String(40))
    price = Column(Float)
    published = Column(Integer)
    in_stock = Column(Boolean, default=True)
    summary = Column(Text)
    author_id = Column(Integer, ForeignKey("authors.id"))
    author = relationship(Author, back_populates="books")
    orders = relationship("Order", back_populates="book")

    def __str__(self):
        return self.title


class Order(Base):
    __tablename__ = "orders"
    id = Column(Integer, primary_key=True)
    customer = Column(String(120), nullable=False)
    email = Column(String(120))
    quantity = Column(Integer, default=1)
    status = Column(String(20))
    placed = Column(Date)
    book_id = Column(Integer, ForeignKey("books.id"))
    book = relationship(Book, back_populates="orders")

    def __str__(self):
        return f"Order #{self.id}"


class AuthorAdmin(ModelView, model=Author):
    name = "Author"
    name_plural = "Authors"
    icon = "fa-solid fa-user"
    column_list = [Author.id, Author.name, Author.country, Author.born]
    column_searchable_list = [Author.name, Author.country]
    column_sortable_list = [Author.name, Author.born]
    column_details_list = [Author.id, Author.name, Author.country, Author.born, Author.books]
    form_columns = [Author.name, Author.country, Author.born]


class BookAdmin(ModelView, model=Book):
    name = "Book"
    name_plural = "Books"
    icon = "fa-solid fa-book"
    column_list = [Book.id, Book.title, Book.author, Book.genre, Book.price, Book.published, Book.in_stock]
    column_searchable_list = [Book.title, Book.genre]
    column_sortable_list = [Book.id, Book.title, Book.price, Book.published]
    column_details_list = [Book.id, Book.title, Book.author, Book.genre, Book.price, Book.published,
                           Book.in_stock, Book.summary]
    form_columns = [Book.title, Book.author, Book.genre, Book.price, Book.published, Book.in_stock, Book.summary]
    page_size = 20
    if BooleanFilter:
        column_filters = [AllUniqueStringValuesFilter(Book.genre, title="Genre"),
                          BooleanFilter(Book.in_stock, title="In stock")]


class OrderAdmin(ModelView, model=Order):
    name = "Order"
    name_plural = "Orders"
    icon = "fa-solid fa-cart-shopping"
    column_list = [Order.id, Order.customer, Order.book, Order.quantity, Order.status, Order.placed]
    column_searchable_list = [Order.customer, Order.status]
    column_sortable_list = [Order.id, Order.placed, Order.status]
    form_columns = [Order.customer, Order.email, Order.book, Order.quantity, Order.status, Order.placed]

    if hasattr(sqladmin, "action"):  # custom bulk actions (not in 0.10)
        @sqladmin.action(name="mark-shipped", label="Mark as shipped",
                         confirmation_message="Mark the selected orders as shipped?")
        async def mark_shipped(self, request):
            pks = [int(pk) for pk in request.query_params.get("pks", "").split(",") if pk]
            with SESSION() as session:
                for order in session.query(Order).filter(Order.id.in_(pks)):
                    order.status = "shipped"
                session.commit()
            return RedirectResponse(request.url_for("admin:list", identity=self.identity), status_code=302)


AUTHORS = [  # name, country, born
    ("Ursula K. Le Guin", "United States", 1929), ("Gabriel García Márquez", "Colombia", 1927),
    ("Isabel Allende", "Chile", 1942), ("Terry Pratchett", "United Kingdom", 1948),
    ("Terry Brooks", "United States", 1944), ("Jane Austen", "United Kingdom", 1775),
    ("Carmen Laforet", "Spain", 1921), ("Carmen Martín Gaite", "Spain", 1925),
]
BOOKS = [  # title, author, genre, price, published, in stock, summary
    ("A Wizard of Earthsea", 1, "Fantasy", 9.99, 1968, True, "A young wizard learns the true names of things."),
    ("The Left Hand of Darkness", 1, "Science fiction", 11.50, 1969, True, "An envoy on the winter planet Gethen."),
    ("Cien años de soledad", 2, "Novela", 12.90, 1967, True, "Siete generaciones de la familia Buendía en Macondo."),
    ("El amor en los tiempos del cólera", 2, "Novela", 10.95, 1985, False, "Un amor que espera más de cincuenta años."),
    ("La casa de los espíritus", 3, "Novela", 11.25, 1982, True, "La saga de la familia Trueba."),
    ("Guards! Guards!", 4, "Fantasy", 8.99, 1989, True, "The Night Watch of Ankh-Morpork meets a dragon."),
    ("Mort", 4, "Fantasy", 8.50, 1987, True, "Death takes an apprentice."),
    ("The Sword of Shannara", 5, "Fantasy", 9.75, 1977, True, "The last heir of an elven king."),
    ("Pride and Prejudice", 6, "Classic", 6.99, 1813, True, "Elizabeth Bennet and Mr Darcy."),
    ("Emma", 6, "Classic", 6.50, 1815, False, "A young matchmaker in Highbury."),
    ("Nada", 7, "Novela", 9.90, 1945, True, "Andrea llega a Barcelona después de la guerra."),
    ("Entre visillos", 8, "Novela", 10.40, 1957, True, "La vida de unas chicas en una capital de provincias."),
    ("Sense and Sensibility", 6, "Classic", 6.75, 1811, True, "The Dashwood sisters after their father's death."),
]
ORDERS = [  # customer, email, book, quantity, status, placed
    ("María López", "maria.lopez@example.es", 3, 1, "paid", "2024-03-01"),
    ("John Carter", "john.carter@example.com", 6, 2, "shipped", "2024-03-02"),
    ("Ana Torres", "ana.torres@example.es", 5, 1, "pending", "2024-03-03"),
    ("Emily Clarke", "emily.clarke@example.co.uk", 9, 1, "paid", "2024-03-04"),
    ("Lucas Moreau", "lucas.moreau@example.fr", 1, 1, "cancelled", "2024-03-05"),
    ("Sofía Ramírez", "sofia.ramirez@example.es", 11, 3, "shipped", "2024-03-06"),
    ("Mario López", "mario.lopez@example.es", 4, 1, "pending", "2024-03-07"),
    ("David Kim", "david.kim@example.com", 8, 1, "paid", "2024-03-08"),
    ("Emily Clark", "emily.clark@example.com", 13, 2, "pending", "2024-03-09"),
    ("Hannah Weber", "hannah.weber@example.de", 7, 1, "shipped", "2024-03-10"),
    ("Pablo Herrera", "pablo.herrera@example.es", 12, 1, "paid", "2024-03-11"),
    ("Grace Liu", "grace.liu@example.com", 2, 1, "pending", "2024-03-12"),
]


def seed(session, pruned: bool) -> None:
    authors = [Author(id=i, name=n, country=c, born=b) for i, (n, c, b) in enumerate(AUTHORS, 1)]
    books = [Book(id=i, title=t, author_id=a, genre=g, price=p, published=y, in_stock=s, summary=m)
             for i, (t, a, g, p, y, s, m) in enumerate(BOOKS, 1)]
    orders = [Order(id=i, customer=c, email=e, book_id=b, quantity=q, status=s,
                    placed=datetime.date.fromisoformat(d)) for i, (c, e, b, q, s, d) in enumerate(ORDERS, 1)]
    if pruned:  # the same shop a week later: an author with his book and its order, a book, an order gone
        authors = [a for a in authors if a.id != 5]
        books = [b for b in books if b.id not in (8, 13)]
        orders = [o for o in orders if o.id not in (7, 8, 9)]
    session.add_all(authors + books + orders)
    session.commit()


SESSION = sessionmaker()


def main() -> None:
    port, work = int(sys.argv[1]), Path(sys.argv[2])
    engine = create_engine(f"sqlite:///{work / 'bookshop.db'}", connect_args={"check_same_thread": False})
    Base.metadata.create_all(engine)
    SESSION.configure(bind=engine)
    with SESSION() as session:
        seed(session, os.getenv("CORPUS_VARIANT") == "pruned")
    app = Starlette()
    admin = Admin(app, engine, title="Bookshop Admin")
    for view in (AuthorAdmin, BookAdmin, OrderAdmin):
        admin.add_view(view)
    uvicorn.run(app, host="127.0.0.1", port=port, log_level="warning")


if __name__ == "__main__":
    main()
