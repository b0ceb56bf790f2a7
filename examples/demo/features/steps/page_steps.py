"""Steps of the demo, in Spanish, acting on page-object elements through the element locator."""

import os

from behave import given, then, when


@given('que abro la página "{page}"')
def open_page(context, page):
    context.element_locator.open(page)


@when('escribo "{value}" en el campo "{element}"')
def fill_field(context, value, element):
    context.element_locator.fill(element, value)


@when('hago click en "{element}"')
def click_element(context, element):
    context.element_locator.click(element)


@when('selecciono "{value}" en "{element}"')
def select_option(context, value, element):
    context.element_locator.select(element, value)


@then('veo el texto "{expected}" en "{element}"')
def see_text(context, expected, element):
    actual = context.element_locator.text(element)
    assert actual == expected, f"{element}: expected '{expected}', found '{actual}'"


@then('el panel muestra el saludo y el enlace de salida')
def dashboard_basics(context):
    locator = context.element_locator
    context.soft_assert(locator.text("dashboard.welcome").startswith("Bienvenida"), "greeting missing")
    context.soft_assert(locator.is_visible("dashboard.logout_link"), "logout link missing")


@then('la variable "{name}" tiene un valor')
def variable_is_set(context, name):
    assert os.getenv(name), f"{name} is not set; the demo's .env defines it"
