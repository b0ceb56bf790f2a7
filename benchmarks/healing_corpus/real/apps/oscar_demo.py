"""A small coffee and tea shop on django-oscar: its storefront and its own dashboard, with demo data.

    python oscar_demo.py PORT WORKDIR

sqlite in WORKDIR, the simple search backend (from 4.0 a local Whoosh index), no outside calls. A customer (maria@example.com)
has a basket of three lines and two orders, another (javier@example.com) one order; the staff
user (staff@example.com) signs in to the dashboard. All passwords are demo-pass-123.
CORPUS_VARIANT=pruned: the same shop less the products "Colombia Huila Beans 1kg" and
"Paper Filters for Pour-Over Dripper", the basket's "Earl Grey Loose Leaf 100g" line and
order 100002.
"""
import datetime
import os
import sys
from decimal import Decimal as D
from pathlib import Path

import django
import oscar
from django.conf import settings

WORK = Path(sys.argv[2])
PRUNED = os.getenv("CORPUS_VARIANT") == "pruned"
from oscar.defaults import *  # noqa: E402,F401,F403

SHOP_APPS = [
    "oscar.config.Shop", "oscar.apps.analytics.apps.AnalyticsConfig", "oscar.apps.checkout.apps.CheckoutConfig",
    "oscar.apps.address.apps.AddressConfig", "oscar.apps.shipping.apps.ShippingConfig",
    "oscar.apps.catalogue.apps.CatalogueConfig", "oscar.apps.catalogue.reviews.apps.CatalogueReviewsConfig",
    "oscar.apps.communication.apps.CommunicationConfig", "oscar.apps.partner.apps.PartnerConfig",
    "oscar.apps.basket.apps.BasketConfig", "oscar.apps.payment.apps.PaymentConfig",
    "oscar.apps.offer.apps.OfferConfig", "oscar.apps.order.apps.OrderConfig",
    "oscar.apps.customer.apps.CustomerConfig", "oscar.apps.search.apps.SearchConfig",
    "oscar.apps.voucher.apps.VoucherConfig", "oscar.apps.wishlists.apps.WishlistsConfig",
    "oscar.apps.dashboard.apps.DashboardConfig", "oscar.apps.dashboard.reports.apps.ReportsDashboardConfig",
    "oscar.apps.dashboard.users.apps.UsersDashboardConfig", "oscar.apps.dashboard.orders.apps.OrdersDashboardConfig",
    "oscar.apps.dashboard.catalogue.apps.CatalogueDashboardConfig",
    "oscar.apps.dashboard.offers.apps.OffersDashboardConfig",
    "oscar.apps.dashboard.partners.apps.PartnersDashboardConfig",
    "oscar.apps.dashboard.pages.apps.PagesDashboardConfig", "oscar.apps.dashboard.ranges.apps.RangesDashboardConfig",
    "oscar.apps.dashboard.reviews.apps.ReviewsDashboardConfig",
    "oscar.apps.dashboard.vouchers.apps.VouchersDashboardConfig",
    "oscar.apps.dashboard.communications.apps.CommunicationsDashboardConfig",
    "oscar.apps.dashboard.shipping.apps.ShippingDashboardConfig",
]
# the simple search backend; from 4.0 the catalogue's pages are search results, which it cannot list
# (it finds nothing for no query): a local Whoosh index in WORKDIR instead
SEARCH = {"ENGINE": "haystack.backends.simple_backend.SimpleEngine"}
if oscar.VERSION[0] >= 4:
    SEARCH = {"ENGINE": "haystack.backends.whoosh_backend.WhooshEngine", "PATH": str(WORK / "whoosh")}
options = {name: value for name, value in globals().items() if name.startswith("OSCAR_")}
options.update(
    OSCAR_SHOP_NAME="Riverside Coffee & Tea", OSCAR_SHOP_TAGLINE="", OSCAR_DEFAULT_CURRENCY="GBP",
    OSCAR_INITIAL_ORDER_STATUS="Pending", OSCAR_INITIAL_LINE_STATUS="Pending",
    OSCAR_ORDER_STATUS_PIPELINE={"Pending": ("Being processed", "Cancelled"),
                                 "Being processed": ("Shipped", "Cancelled"), "Shipped": (), "Cancelled": ()},
    OSCAR_LINE_STATUS_PIPELINE={"Pending": ("Being processed", "Cancelled"),
                                "Being processed": ("Shipped", "Cancelled"), "Shipped": (), "Cancelled": ()},
)
settings.configure(
    DEBUG=False, ALLOWED_HOSTS=["*"], SECRET_KEY="demo", ROOT_URLCONF=__name__, USE_TZ=True, TIME_ZONE="UTC",
    LANGUAGE_CODE="en-gb", LANGUAGES=[("en-gb", "English")], SITE_ID=1,
    DATABASES={"default": {"ENGINE": "django.db.backends.sqlite3", "NAME": str(WORK / "db.sqlite3")}},
    INSTALLED_APPS=["django.contrib.auth", "django.contrib.contenttypes", "django.contrib.sessions",
                    "django.contrib.messages", "django.contrib.staticfiles", "django.contrib.sites",
                    "django.contrib.flatpages", *SHOP_APPS,
                    "widget_tweaks", "haystack", "treebeard", "sorl.thumbnail", "django_tables2"],
    MIDDLEWARE=["django.middleware.security.SecurityMiddleware", "django.contrib.sessions.middleware.SessionMiddleware",
                "django.middleware.common.CommonMiddleware", "django.middleware.csrf.CsrfViewMiddleware",
                "django.contrib.auth.middleware.AuthenticationMiddleware",
                "django.contrib.messages.middleware.MessageMiddleware",
                "oscar.apps.basket.middleware.BasketMiddleware",
                "django.contrib.flatpages.middleware.FlatpageFallbackMiddleware"],
    TEMPLATES=[{"BACKEND": "django.template.backends.django.DjangoTemplates", "APP_DIRS": True,
                "OPTIONS": {"context_processors": [
                    "django.template.context_processors.debug", "django.template.context_processors.request",
                    "django.contrib.auth.context_processors.auth", "django.template.context_processors.i18n",
                    "django.contrib.messages.context_processors.messages",
                    "oscar.apps.search.context_processors.search_form",
                    "oscar.apps.checkout.context_processors.checkout",
                    "oscar.apps.communication.notifications.context_processors.notifications",
                    "oscar.core.context_processors.metadata"]}}],
    AUTHENTICATION_BACKENDS=["oscar.apps.customer.auth_backends.EmailBackend",
                             "django.contrib.auth.backends.ModelBackend"],
    HAYSTACK_CONNECTIONS={"default": SEARCH},
    STATIC_URL="/static/", STATIC_ROOT=str(WORK / "static"), MEDIA_ROOT=str(WORK / "media"), MEDIA_URL="/media/",
    THUMBNAIL_DEBUG=False, DEFAULT_AUTO_FIELD="django.db.models.AutoField",
    PASSWORD_HASHERS=["django.contrib.auth.hashers.MD5PasswordHasher"],
    EMAIL_BACKEND="django.core.mail.backends.locmem.EmailBackend",
    **options,
)
django.setup()

from django.apps import apps  # noqa: E402
from django.urls import include, path  # noqa: E402

urlpatterns = [path("i18n/", include("django.conf.urls.i18n")), path("", include(apps.get_app_config("oscar").urls[0]))]

# category, title, UPC, price, stock, description; some in Spanish
CATALOGUE = [
    ("Coffee", "Colombia Huila Beans 250g", "COF-COL-250", "8.50", 40, "Whole beans, medium roast, notes of caramel."),
    ("Coffee", "Colombia Huila Beans 1kg", "COF-COL-1000", "28.00", 12, "The Huila beans in a kilo bag."),
    ("Coffee", "Ethiopia Sidamo Beans 250g", "COF-ETH-250", "9.25", 30, "Light roast, floral and citrus."),
    ("Coffee", "Kenya AA Beans 250g", "COF-KEN-250", "10.50", 0, "Bright and juicy; back in stock soon."),
    ("Coffee", "Café de Tueste Natural 500g", "COF-TUE-500", "14.90", 18, "Tueste natural, cuerpo intenso."),
    ("Tea", "Earl Grey Loose Leaf 100g", "TEA-EAR-100", "6.00", 50, "Black tea with bergamot."),
    ("Tea", "Té Verde Sencha 100g", "TEA-SEN-100", "7.20", 25, "Té verde japonés, suave y fresco."),
    ("Tea", "Chamomile Herbal Tea 50g", "TEA-CHA-50", "4.80", 35, "Whole chamomile flowers."),
    ("Tea", "Rooibos Vanilla 100g", "TEA-ROO-100", "5.90", 20, "Caffeine-free rooibos with vanilla."),
    ("Brewing", "Pour-Over Dripper", "BRW-DRP-01", "22.00", 15, "Ceramic dripper for one to two cups."),
    ("Brewing", "Paper Filters for Pour-Over Dripper", "BRW-FLT-100", "5.50", 80, "A pack of 100 filters."),
    ("Brewing", "Burr Grinder", "BRW-GRN-01", "89.00", 6, "Conical burrs, 40 grind settings."),
    ("Brewing", "Cafetera Italiana 6 tazas", "BRW-MOK-06", "34.00", 9, "Cafetera de aluminio para seis tazas."),
]
PRICE = "price" if oscar.VERSION[0] >= 3 else "price_excl_tax"  # a stock record's price, renamed in 3.0
GONE = {"Colombia Huila Beans 1kg", "Paper Filters for Pour-Over Dripper"}


def seed():
    from django.contrib.auth.models import User
    from django.contrib.sites.models import Site
    from oscar.apps.address.models import Country
    from oscar.apps.basket.models import Basket
    from oscar.apps.catalogue.categories import create_from_breadcrumbs
    from oscar.apps.catalogue.models import Product, ProductCategory, ProductClass
    from oscar.apps.order.models import Order, ShippingAddress
    from oscar.apps.partner.models import Partner, StockRecord
    from oscar.apps.partner.strategy import Default
    from oscar.test.factories import create_order

    port = sys.argv[1]
    Site.objects.filter(pk=1).update(domain=f"127.0.0.1:{port}", name="Riverside Coffee & Tea")
    User.objects.create_user("staff", "staff@example.com", "demo-pass-123", first_name="Sam", last_name="Porter",
                             is_staff=True, is_superuser=True)
    maria = User.objects.create_user("maria", "maria@example.com", "demo-pass-123", first_name="María",
                                     last_name="López")
    javier = User.objects.create_user("javier", "javier@example.com", "demo-pass-123", first_name="Javier",
                                      last_name="Ruiz")
    gb = Country.objects.create(iso_3166_1_a2="GB", iso_3166_1_a3="GBR", iso_3166_1_numeric="826",
                                printable_name="United Kingdom", name="United Kingdom of Great Britain",
                                is_shipping_country=True)
    es = Country.objects.create(iso_3166_1_a2="ES", iso_3166_1_a3="ESP", iso_3166_1_numeric="724",
                                printable_name="Spain", name="Kingdom of Spain", is_shipping_country=True)
    kind = ProductClass.objects.create(name="Goods", requires_shipping=True, track_stock=True)
    partner = Partner.objects.create(name="Riverside Warehouse")
    products = {}
    for number, (category, title, upc, price, stock, description) in enumerate(CATALOGUE):
        product = Product.objects.create(title=title, upc=upc, product_class=kind, description=f"<p>{description}</p>")
        added = datetime.datetime(2024, 2, 1 + number, 9, 0, tzinfo=datetime.timezone.utc)
        Product.objects.filter(pk=product.pk).update(date_created=added, date_updated=added)
        ProductCategory.objects.create(product=product, category=create_from_breadcrumbs(category))
        StockRecord.objects.create(product=product, partner=partner, partner_sku=upc, price_currency="GBP",
                                   num_in_stock=stock, **{PRICE: D(price)})
        products[title] = product

    def basket_of(user, lines):
        basket = Basket.objects.create(owner=user)
        basket.strategy = Default()
        for title, quantity in lines:
            basket.add_product(products[title], quantity)
        return basket

    def address(country, first, last, line1, city, postcode):
        return ShippingAddress.objects.create(first_name=first, last_name=last, line1=line1, line4=city,
                                              postcode=postcode, country=country)

    orders = [
        ("100001", maria, [("Ethiopia Sidamo Beans 250g", 2), ("Burr Grinder", 1)],
         address(es, "María", "López", "Calle Mayor 12", "Madrid", "28013"), "Shipped", (2024, 3, 4)),
        ("100002", maria, [("Té Verde Sencha 100g", 3), ("Chamomile Herbal Tea 50g", 1)],
         address(es, "María", "López", "Calle Mayor 12", "Madrid", "28013"), "Being processed", (2024, 3, 18)),
        ("100003", javier, [("Cafetera Italiana 6 tazas", 1), ("Café de Tueste Natural 500g", 2)],
         address(gb, "Javier", "Ruiz", "14 Mill Lane", "Bristol", "BS1 4DJ"), "Pending", (2024, 3, 21)),
    ]
    for number, user, lines, shipping, status, day in orders:
        order = create_order(number=number, user=user, basket=basket_of(user, lines), shipping_address=shipping)
        Order.objects.filter(pk=order.pk).update(
            status=status, date_placed=datetime.datetime(*day, 10, 30, tzinfo=datetime.timezone.utc))
        order.lines.update(status=status)
        if PRUNED and number == "100002":
            order.delete()
    basket_lines = [("Colombia Huila Beans 250g", 2), ("Pour-Over Dripper", 1), ("Earl Grey Loose Leaf 100g", 3)]
    basket_of(maria, [line for line in basket_lines if not (PRUNED and line[0].startswith("Earl Grey"))])
    if PRUNED:
        for title in GONE:
            products[title].delete()


if __name__ == "__main__":
    from django.core.management import call_command
    call_command("migrate", verbosity=0)
    seed()
    if "whoosh" in SEARCH["ENGINE"]:
        call_command("rebuild_index", interactive=False, verbosity=0)
    call_command("runserver", f"127.0.0.1:{sys.argv[1]}", use_reloader=False, insecure_serving=True, verbosity=0)
