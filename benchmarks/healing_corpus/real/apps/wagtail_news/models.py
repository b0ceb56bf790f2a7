from django.db import models

try:
    from wagtail.fields import RichTextField
    from wagtail.models import Page
except ImportError:  # older releases
    from wagtail.core.fields import RichTextField
    from wagtail.core.models import Page


class NewsIndexPage(Page):
    intro = RichTextField(blank=True)


class NewsPage(Page):
    date = models.DateField("Post date")
    summary = models.CharField(max_length=250, blank=True)
    body = RichTextField(blank=True)
