"""A small library API on the Django REST framework, browsable API on, with demo data.

    python drf_demo.py PORT WORKDIR
"""
import datetime
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
import django  # noqa: E402
from django.conf import settings  # noqa: E402

settings.configure(
    DEBUG=False, ALLOWED_HOSTS=["*"], SECRET_KEY="demo", ROOT_URLCONF=__name__,
    DATABASES={"default": {"ENGINE": "django.db.backends.sqlite3", "NAME": str(Path(sys.argv[2]) / "db.sqlite3")}},
    INSTALLED_APPS=["django.contrib.auth", "django.contrib.contenttypes", "django.contrib.sessions",
                    "django.contrib.staticfiles", "rest_framework", "drf_library"],
    MIDDLEWARE=["django.contrib.sessions.middleware.SessionMiddleware", "django.middleware.common.CommonMiddleware",
                "django.middleware.csrf.CsrfViewMiddleware", "django.contrib.auth.middleware.AuthenticationMiddleware"],
    TEMPLATES=[{"BACKEND": "django.template.backends.django.DjangoTemplates", "APP_DIRS": True,
                "OPTIONS": {"context_processors": ["django.template.context_processors.request",
                                                   "django.contrib.auth.context_processors.auth"]}}],
    STATIC_URL="/static/", USE_TZ=True, DEFAULT_AUTO_FIELD="django.db.models.AutoField",
    REST_FRAMEWORK={"DEFAULT_PAGINATION_CLASS": "rest_framework.pagination.PageNumberPagination", "PAGE_SIZE": 5},
)
django.setup()

from django.urls import include, path  # noqa: E402
from rest_framework import filters, routers, serializers, viewsets  # noqa: E402

from drf_library.models import Author, Book  # noqa: E402


class BookSerializer(serializers.HyperlinkedModelSerializer):
    class Meta:
        model = Book
        fields = ["url", "id", "title", "genre", "author", "published", "in_print"]


class AuthorSerializer(serializers.HyperlinkedModelSerializer):
    class Meta:
        model = Author
        fields = ["url", "id", "name", "country", "books"]
        read_only_fields = ["books"]


class BookViewSet(viewsets.ModelViewSet):
    """Books of the library. Filter with `?genre=`, search by title, order by title or date."""
    serializer_class = BookSerializer
    filter_backends = [filters.SearchFilter, filters.OrderingFilter]
    search_fields = ["title", "author__name"]
    ordering_fields = ["title", "published"]

    def get_queryset(self):
        books = Book.objects.order_by("id")
        genre = self.request.query_params.get("genre")
        return books.filter(genre=genre) if genre else books


class AuthorViewSet(viewsets.ModelViewSet):
    """Authors of the library."""
    queryset = Author.objects.order_by("id")
    serializer_class = AuthorSerializer


router = routers.DefaultRouter()
router.register("books", BookViewSet, basename="book")
router.register("authors", AuthorViewSet)
urlpatterns = [path("api/", include(router.urls)), path("api-auth/", include("rest_framework.urls"))]


def seed():
    from django.contrib.auth.models import User
    User.objects.create_superuser("admin", "admin@example.org", "demo-pass-123")
    authors = [Author.objects.create(name=n, country=c) for n, c in [
        ("Jane Austen", "England"), ("Frank Herbert", "United States"), ("Daphne du Maurier", "England"),
        ("William Gibson", "Canada")]]
    rows = [("Emma", "classic", 0, 1815, True), ("Dune", "scifi", 1, 1965, True), ("Rebecca", "mystery", 2, 1938, True),
            ("Neuromancer", "scifi", 3, 1984, False), ("Persuasion", "classic", 0, 1817, True),
            ("Jamaica Inn", "mystery", 2, 1936, True), ("Count Zero", "scifi", 3, 1986, True)]
    for number, (title, genre, author, year, in_print) in enumerate(rows, 1):
        if os.getenv("CORPUS_VARIANT") == "pruned" and title in ("Rebecca", "Neuromancer"):
            continue  # the same library after two books were withdrawn
        Book.objects.create(id=number, title=title, genre=genre, author=authors[author], published=datetime.date(year, 6, 1),
                            in_print=in_print)


if __name__ == "__main__":
    from django.core.management import call_command
    call_command("migrate", run_syncdb=True, verbosity=0)
    seed()
    call_command("runserver", f"127.0.0.1:{sys.argv[1]}", use_reloader=False, insecure_serving=True, verbosity=0)
