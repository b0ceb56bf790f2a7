"""A small Flask-Admin shop back office with demo data, the same code for every release captured.

    python flask_admin_demo.py PORT
"""
import datetime
import os
import sys

import flask_admin
from flask import Flask
from flask_admin.contrib.sqla import ModelView
from flask_sqlalchemy import SQLAlchemy

app = Flask(__name__)
app.config.update(SECRET_KEY="demo", SQLALCHEMY_DATABASE_URI="sqlite://", SQLALCHEMY_TRACK_MODIFICATIONS=False)
db = SQLAlchemy(app)


class Customer(db.Model):
    id = db.Column(db.Integer, primary_key=True)
    name = db.Column(db.String(80), nullable=False)
    email = db.Column(db.String(120), unique=True)
    city = db.Column(db.String(80))
    active = db.Column(db.Boolean, default=True)

    def __str__(self):
        return self.name


class Product(db.Model):
    id = db.Column(db.Integer, primary_key=True)
    title = db.Column(db.String(120), nullable=False)
    genre = db.Column(db.String(40))
    price = db.Column(db.Float)
    in_stock = db.Column(db.Boolean, default=True)

    def __str__(self):
        return self.title


class Order(db.Model):
    id = db.Column(db.Integer, primary_key=True)
    customer_id = db.Column(db.Integer, db.ForeignKey("customer.id"))
    customer = db.relationship(Customer, backref="orders")
    product_id = db.Column(db.Integer, db.ForeignKey("product.id"))
    product = db.relationship(Product)
    placed = db.Column(db.Date)
    status = db.Column(db.String(20))
    note = db.Column(db.Text)


class CustomerView(ModelView):
    column_searchable_list = ["name", "email"]
    column_filters = ["city", "active"]
    column_editable_list = ["city"]
    can_export = True
    can_view_details = True


class ProductView(ModelView):
    column_filters = ["genre", "price", "in_stock"]
    column_sortable_list = ["title", "price"]
    column_searchable_list = ["title"]


class OrderView(ModelView):
    column_list = ["id", "customer", "product", "placed", "status"]
    column_filters = ["status", "placed"]
    form_choices = {"status": [("new", "New"), ("paid", "Paid"), ("shipped", "Shipped")]}
    can_view_details = True
    create_modal = False


admin_options = {"name": "Bookshop Admin"}
if int(flask_admin.__version__.split(".")[0]) < 2:
    admin_options["template_mode"] = "bootstrap3"
else:
    admin_options["theme"] = flask_admin.theme.Bootstrap4Theme()
admin = flask_admin.Admin(app, **admin_options)
admin.add_view(CustomerView(Customer, db.session))
admin.add_view(ProductView(Product, db.session))
admin.add_view(OrderView(Order, db.session))


def seed():
    customers = [Customer(name=n, email=f"{n.lower()}@example.org", city=c, active=a) for n, c, a in [
        ("Ana", "Lisbon", True), ("Bruno", "Porto", True), ("Carla", "Madrid", False), ("Diego", "Seville", True),
        ("Elena", "Lisbon", True), ("Farid", "Paris", False), ("Greta", "Berlin", True)]]
    products = [Product(title=t, genre=g, price=p, in_stock=s) for t, g, p, s in [
        ("Dune", "Science fiction", 9.99, True), ("Emma", "Classic", 5.5, True), ("Neuromancer", "Science fiction", 8.0, False),
        ("Rebecca", "Mystery", 7.25, True), ("Ulysses", "Classic", 11.0, True)]]
    db.session.add_all(customers + products)
    db.session.flush()
    for i, (c, p, s) in enumerate([(0, 0, "new"), (1, 2, "paid"), (2, 1, "shipped"), (0, 3, "paid"), (4, 4, "new"), (6, 0, "shipped")]):
        db.session.add(Order(customer=customers[c], product=products[p], placed=datetime.date(2024, 3, 1 + i), status=s,
                             note=f"Gift wrap {i}" if i % 2 else ""))
    db.session.commit()
    if os.getenv("CORPUS_VARIANT") == "pruned":
        # the same shop a week later: a customer, a product and an order are gone
        Order.query.filter_by(id=4).delete()
        Order.query.filter(Order.customer_id == customers[2].id).delete()
        db.session.delete(customers[2])
        Order.query.filter(Order.product_id == products[2].id).delete()
        db.session.delete(products[2])
        db.session.commit()


with app.app_context():
    db.create_all()
    seed()

if __name__ == "__main__":
    app.run(host="127.0.0.1", port=int(sys.argv[1]), debug=False)
