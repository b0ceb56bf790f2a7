"""The one vocabulary the offline healer and the heal guard share: each reads the synonyms the
other brought, and the healer still drops its noise words."""

import pytest

from tervana_framework.core.healing.heal_guard import refusal
from tervana_framework.core.element_memory import Fingerprint
from tervana_framework.core.shared.vocabulary import words


@pytest.mark.parametrize("one, other", [
    ("Dismiss", "Cerrar"),          # from the guard's table
    ("Change", "Editar"),
    ("uname", "Usuario"),           # from the healer's table
    ("Basket", "Cesta"),
    ("Surname", "Apellido"),        # in both, now one word
    ("Accept", "Confirmar"),
])
def test_synonyms_read_alike(one, other):
    assert words(one) == words(other) != []


@pytest.mark.parametrize("text, expected", [
    ("new password", ["password"]),  # a noise word for the healer, though the guard reads it as add
    ("del account", ["delete", "account"]),
    ("old btn search", ["search"]),
    ("News page", ["news", "page"]),  # no plural of the noise word "new"
    ("Orders", ["order"]),
])
def test_noise_and_kind_words_are_dropped(text, expected):
    assert words(text) == expected


def test_the_guard_knows_the_healers_synonyms():
    # "trash" came with the healer's table: the guard now sees delete in it, and address where
    # account was wanted.
    live = Fingerprint(tag="button", id="trash-address", text="Trash address")
    assert "'address' where 'account' was wanted" in refusal("click", "delete_account", "#delete-account", live)
