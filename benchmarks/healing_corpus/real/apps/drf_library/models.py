from django.db import models


class Author(models.Model):
    name = models.CharField(max_length=80)
    country = models.CharField(max_length=40, blank=True)

    def __str__(self):
        return self.name


class Book(models.Model):
    GENRES = [("classic", "Classic"), ("mystery", "Mystery"), ("scifi", "Science fiction")]
    title = models.CharField(max_length=120)
    genre = models.CharField(max_length=20, choices=GENRES)
    author = models.ForeignKey(Author, related_name="books", on_delete=models.CASCADE)
    published = models.DateField()
    in_print = models.BooleanField(default=True)

    def __str__(self):
        return self.title
