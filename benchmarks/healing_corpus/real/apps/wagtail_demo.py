"""A small Wagtail site (a town library's news) with demo pages and users, admin at /admin/.

    python wagtail_demo.py PORT WORKDIR
"""
import datetime
import os
import sys
from pathlib import Path

import shutil  # noqa: E402

WORK = Path(sys.argv[2])
# the app is copied into the work folder, where each release writes its own migration
shutil.copytree(Path(__file__).parent / "wagtail_news", WORK / "wagtail_news", dirs_exist_ok=True)
sys.path.insert(0, str(WORK))
import django  # noqa: E402
from django.conf import settings  # noqa: E402

settings.configure(
    DEBUG=False, ALLOWED_HOSTS=["*"], SECRET_KEY="demo", ROOT_URLCONF=__name__, USE_TZ=True, TIME_ZONE="UTC",
    DATABASES={"default": {"ENGINE": "django.db.backends.sqlite3", "NAME": str(WORK / "db.sqlite3")}},
    INSTALLED_APPS=["wagtail.contrib.forms", "wagtail.contrib.redirects", "wagtail.embeds", "wagtail.sites",
                    "wagtail.users", "wagtail.snippets", "wagtail.documents", "wagtail.images", "wagtail.search",
                    "wagtail.admin", "wagtail", "modelcluster", "taggit", "django.contrib.auth",
                    "django.contrib.contenttypes", "django.contrib.sessions", "django.contrib.messages",
                    "django.contrib.staticfiles", "wagtail_news"],
    MIDDLEWARE=["django.contrib.sessions.middleware.SessionMiddleware", "django.middleware.common.CommonMiddleware",
                "django.middleware.csrf.CsrfViewMiddleware", "django.contrib.auth.middleware.AuthenticationMiddleware",
                "django.contrib.messages.middleware.MessageMiddleware",
                "wagtail.contrib.redirects.middleware.RedirectMiddleware"],
    TEMPLATES=[{"BACKEND": "django.template.backends.django.DjangoTemplates", "APP_DIRS": True,
                "OPTIONS": {"context_processors": ["django.template.context_processors.debug",
                                                   "django.template.context_processors.request",
                                                   "django.contrib.auth.context_processors.auth",
                                                   "django.contrib.messages.context_processors.messages"]}}],
    STATIC_URL="/static/", STATIC_ROOT=str(WORK / "static"), MEDIA_ROOT=str(WORK / "media"), MEDIA_URL="/media/",
    WAGTAIL_SITE_NAME="Riverside Library", WAGTAILADMIN_BASE_URL=f"http://127.0.0.1:{sys.argv[1]}",
    DEFAULT_AUTO_FIELD="django.db.models.AutoField", LANGUAGE_CODE="en-us",
    PASSWORD_HASHERS=["django.contrib.auth.hashers.MD5PasswordHasher"],
)
django.setup()

from django.urls import include, path  # noqa: E402
from wagtail import urls as wagtail_urls  # noqa: E402
from wagtail.admin import urls as wagtailadmin_urls  # noqa: E402

urlpatterns = [path("admin/", include(wagtailadmin_urls)), path("", include(wagtail_urls))]


def seed():
    from django.contrib.auth.models import Group, User
    from wagtail.models import Page
    from wagtail_news.models import NewsIndexPage, NewsPage

    User.objects.create_superuser("admin", "admin@example.org", "demo-pass-123", first_name="Site", last_name="Admin")
    editors = Group.objects.get(name="Editors")
    people = [("ana", "Ana", "Silva"), ("bruno", "Bruno", "Costa"), ("carla", "Carla", "Ruiz"), ("diego", "Diego", "Moreno")]
    pruned = os.getenv("CORPUS_VARIANT") == "pruned"
    for username, first, last in people:
        user = User.objects.create_user(username, f"{username}@example.org", "demo-pass-123", first_name=first,
                                        last_name=last)
        user.groups.add(editors)
        if pruned and username == "carla":
            user.delete()
    home = Page.objects.get(depth=2)
    news = home.add_child(instance=NewsIndexPage(title="News", slug="news", intro="<p>What is on at the library.</p>"))
    stories = [("Spring book fair", 3, "Second-hand books for every reader."),
               ("Library hours", 10, "New opening hours from April."),
               ("Summer reading club", 20, "Children read ten books over the summer."),
               ("Volunteers wanted", 25, "Help at the front desk on Saturdays.")]
    for title, day, summary in stories:
        page = news.add_child(instance=NewsPage(title=title, date=datetime.date(2024, 3, day), summary=summary,
                                                body=f"<p>{summary}</p>"))
        page.save_revision().publish()
        if pruned and title == "Library hours":
            page.delete()
    draft = news.add_child(instance=NewsPage(title="Author talk: local history", date=datetime.date(2024, 4, 2),
                                             summary="A talk on the town's history.", live=False))
    draft.save_revision()


if __name__ == "__main__":
    from django.core.management import call_command
    call_command("makemigrations", "wagtail_news", verbosity=0)
    call_command("migrate", verbosity=0)
    seed()
    call_command("runserver", f"127.0.0.1:{sys.argv[1]}", use_reloader=False, insecure_serving=True, verbosity=0)
