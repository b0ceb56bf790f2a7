"""A small Flask-AppBuilder address book (contacts and their groups) with demo data, the same code for
every release captured. Database sign-in; the admin is made at start.

    python fab_demo.py PORT WORKDIR
"""
import datetime
import os
import sys

from flask import Flask
from flask_appbuilder import AppBuilder, Model, ModelView, action
from flask_appbuilder.models.sqla.interface import SQLAInterface
from flask_appbuilder.security.manager import AUTH_DB
from sqlalchemy import Boolean, Column, Date, ForeignKey, Integer, String, Text
from sqlalchemy.orm import relationship

try:  # 4.x and later
    from flask_appbuilder.models.sqla.base import SQLA
except ImportError:
    from flask_appbuilder import SQLA

work = sys.argv[2] if len(sys.argv) > 2 else "."
app = Flask(__name__)
app.config.update(
    SECRET_KEY="demo-secret", SQLALCHEMY_DATABASE_URI=f"sqlite:///{os.path.join(work, 'contacts.db')}",
    SQLALCHEMY_TRACK_MODIFICATIONS=False, AUTH_TYPE=AUTH_DB, APP_NAME="Address Book", WTF_CSRF_ENABLED=True,
    FAB_UPDATE_PERMS=True, BABEL_DEFAULT_LOCALE="en", LANGUAGES={}, RATELIMIT_ENABLED=False,
    AUTH_RATE_LIMITED=False, FAB_API_SWAGGER_UI=False)


class ContactGroup(Model):
    __tablename__ = "contact_group"
    id = Column(Integer, primary_key=True)
    name = Column(String(50), unique=True, nullable=False)
    description = Column(String(200))

    def __repr__(self):
        return self.name


class Contact(Model):
    __tablename__ = "contact"
    id = Column(Integer, primary_key=True)
    name = Column(String(150), unique=True, nullable=False)
    email = Column(String(120))
    phone = Column(String(30))
    city = Column(String(60))
    birthday = Column(Date)
    vip = Column(Boolean, default=False)
    notes = Column(Text)
    contact_group_id = Column(Integer, ForeignKey("contact_group.id"), nullable=False)
    contact_group = relationship("ContactGroup")

    def __repr__(self):
        return self.name


db = SQLA(app)


class ContactModelView(ModelView):
    datamodel = SQLAInterface(Contact)
    list_title = "Contacts"
    show_title = "Contact"
    add_title = "New contact"
    edit_title = "Edit contact"
    label_columns = {"contact_group": "Group", "vip": "VIP"}
    list_columns = ["name", "email", "city", "contact_group", "vip"]
    search_columns = ["name", "email", "city", "contact_group", "vip"]
    show_fieldsets = [
        ("Summary", {"fields": ["name", "email", "contact_group", "vip"]}),
        ("Personal info", {"fields": ["phone", "city", "birthday", "notes"], "expanded": False}),
    ]
    add_columns = edit_columns = ["name", "email", "phone", "city", "birthday", "contact_group", "vip", "notes"]
    base_order = ("name", "asc")
    page_size = 10

    @action("mark_vip", "Mark as VIP", "Mark the selected contacts as VIP?", "fa-star")
    def mark_vip(self, items):
        for item in items if isinstance(items, list) else [items]:
            item.vip = True
            self.datamodel.edit(item)
        from flask import redirect
        return redirect(self.get_redirect())


class GroupModelView(ModelView):
    datamodel = SQLAInterface(ContactGroup)
    list_title = "Groups"
    show_title = "Group"
    list_columns = ["name", "description"]
    search_columns = ["name"]
    related_views = [ContactModelView]
    base_order = ("name", "asc")



GROUPS = [("Customers", "People who buy from us"), ("Suppliers", "Paper, ink and printing"),
          ("Colleagues", "Staff of the Lisbon office"), ("Proveedores locales", "Proveedores de Madrid y Sevilla"),
          ("Former staff", "People who left the company"), ("Former suppliers", "No longer buying from them")]
CONTACTS = [  # name, email, phone, city, birthday, group, vip, notes
    ("Alice Martin", "alice.martin@example.org", "+351 21 555 0101", "Lisbon", (1985, 4, 12), 0, True, "Key account"),
    ("Bruno Costa", "bruno.costa@example.org", "+351 22 555 0102", "Porto", (1979, 11, 3), 0, False, ""),
    ("Carmen Ruiz", "carmen.ruiz@example.es", "+34 91 555 0103", "Madrid", (1990, 2, 27), 3, False, "Imprenta"),
    ("Carmen Ortiz", "carmen.ortiz@example.es", "+34 95 555 0104", "Seville", (1988, 6, 15), 3, True, "Papelería"),
    ("Daniel Brooks", "daniel.brooks@example.com", "+44 20 5555 0105", "London", (1982, 9, 9), 1, False,
     "Ships paper on Mondays"),
    ("Daniela Brooks", "daniela.brooks@example.com", "+44 20 5555 0106", "London", (1984, 1, 21), 1, False, ""),
    ("Elena Silva", "elena.silva@example.org", "+351 21 555 0107", "Lisbon", (1992, 7, 30), 2, False, "Accounts"),
    ("Farid Haddad", "farid.haddad@example.org", "+33 1 5555 0108", "Paris", (1975, 3, 5), 0, True, ""),
    ("Greta Vogel", "greta.vogel@example.de", "+49 30 5555 0109", "Berlin", (1987, 12, 1), 4, False, "Left in May"),
    ("Hugo Almeida", "hugo.almeida@example.org", "+351 21 555 0110", "Lisbon", (1995, 5, 18), 2, False, ""),
    ("Isabel Navarro", "isabel.navarro@example.es", "+34 91 555 0111", "Madrid", (1983, 8, 8), 0, False,
     "Prefiere correo"),
    ("Jonas Berg", "jonas.berg@example.se", "+46 8 5555 0112", "Stockholm", (1980, 10, 25), 1, False, ""),
    ("Karen Wright", "karen.wright@example.com", "+1 212 555 0113", "New York", (1991, 4, 4), 0, False, ""),
    ("Luis Moreno", "luis.moreno@example.es", "+34 95 555 0114", "Seville", (1986, 2, 14), 3, False, "Tóner"),
]
PRUNED = {"Daniel Brooks", "Carmen Ruiz"}  # the same book a week later: two contacts and a group deleted
PRUNED_GROUP = "Former suppliers"


def seed():
    session = db.session
    if session.query(Contact).count():
        return
    groups = [ContactGroup(name=n, description=d) for n, d in GROUPS]
    session.add_all(groups)
    session.flush()
    for name, email, phone, city, born, group, vip, notes in CONTACTS:
        session.add(Contact(name=name, email=email, phone=phone, city=city, birthday=datetime.date(*born),
                            contact_group=groups[group], vip=vip, notes=notes))
    session.commit()
    if os.getenv("CORPUS_VARIANT") == "pruned":  # deleted after they were made: the others keep their ids
        session.query(Contact).filter(Contact.name.in_(PRUNED)).delete(synchronize_session=False)
        session.query(ContactGroup).filter_by(name=PRUNED_GROUP).delete(synchronize_session=False)
        session.commit()
    sm = appbuilder.sm
    if not sm.find_user(username="admin"):
        sm.add_user("admin", "Ada", "Admin", "admin@example.org", sm.find_role(sm.auth_role_admin), "demo-pass-123")


with app.app_context():  # 5.x sets the security up inside one
    appbuilder = AppBuilder(app, db.session)
    appbuilder.add_view(ContactModelView, "List Contacts", icon="fa-envelope", category="Contacts",
                        category_icon="fa-address-book")
    appbuilder.add_view(GroupModelView, "List Groups", icon="fa-users", category="Contacts")
    Model.metadata.create_all(db.engine)
    seed()

if __name__ == "__main__":
    app.run(host="127.0.0.1", port=int(sys.argv[1]), debug=False)
