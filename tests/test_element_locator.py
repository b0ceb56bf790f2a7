import json

import pytest

from tervana_framework.core.healing.element_locator import ElementLocator, ElementNotFoundError
from tervana_framework.core.healing.page_objects import PageObjectError, PageObjects
from tervana_framework.core.selfmend import SelfHealingManager

PAGE = """
<button id="signin" onclick="document.title = 'clicked'">Entrar</button>
<input id="user-name">
<select id="lang"><option value="es">Español</option><option value="en">English</option></select>
<p class="msg">Hola</p><p class="msg">Bienvenida</p>
"""


class StandInHealer:
    """Answers a fixed selector and records how it was asked."""

    def __init__(self, answer):
        self.answer = answer
        self.calls = []

    def attempt_heal(self, page, failed_selector, element_name, action_context, step_text,
                     scenario_name, feature_name):
        self.calls.append((failed_selector, element_name, action_context, step_text,
                           scenario_name, feature_name))
        return self.answer


@pytest.fixture
def page_objects(tmp_path):
    (tmp_path / "login.yaml").write_text(
        "page: login\nurl: /login.html\nelements:\n  button: '#btn-login'\n  user: '#user'\n"
        "  language: '#language'\n  message: '#welcome'\n  working: '#signin'\n", encoding="utf-8")
    (tmp_path / "home.json").write_text(json.dumps(
        {"page": "home", "url": "/", "elements": {"user": "#account"}}), encoding="utf-8")
    return PageObjects.load(tmp_path)


def locator_for(page, page_objects, healer):
    locator = ElementLocator(page, page_objects, healer=healer, timeout_ms=1000)
    locator.set_healing_context(step_text="hago algo", scenario_name="Escenario", feature_name="Función",
                                action_context="interactuar con el elemento (paso: hago algo)")
    return locator


@pytest.mark.parametrize("act, answer, expected_action, check", [
    (lambda loc: loc.click("login.button"), "#signin", "hacer click en el elemento",
     lambda page: page.title() == "clicked"),
    (lambda loc: loc.fill("login.user", "ana"), "#user-name", "escribir texto en el campo",
     lambda page: page.input_value("#user-name") == "ana"),
    (lambda loc: loc.select("language", "en"), "#lang", "seleccionar una opción",
     lambda page: page.input_value("#lang") == "en"),
    (lambda loc: loc.text("message") == "Bienvenida", "p.msg >> nth=1",
     "interactuar con el elemento (paso: hago algo)", lambda page: True),
], ids=["click", "fill", "select", "text-nth"])
def test_a_broken_selector_is_healed_and_the_action_retried(page, page_objects, act, answer,
                                                            expected_action, check):
    page.set_content(PAGE)
    healer = StandInHealer(answer)
    locator = locator_for(page, page_objects, healer)
    assert act(locator) in (None, True)
    assert check(page)
    (call,) = healer.calls
    assert call[2:] == (expected_action, "hago algo", "Escenario", "Función")
    assert all(type(value) is str for value in call)
    act(locator)  # the healed selector is remembered: no second request
    assert len(healer.calls) == 1


@pytest.mark.parametrize("make_healer, why, attempts", [
    (lambda: None, "self-healing is off", []),
    (lambda: StandInHealer(None), "self-healing found no replacement", ["no_suggestion"]),
    (SelfHealingManager, "self-healing is off", []),
], ids=["no-healer", "no-replacement", "healing-off"])
def test_an_unhealable_element_fails_with_a_clear_error(page, page_objects, monkeypatch, make_healer, why,
                                                        attempts):
    monkeypatch.delenv("SELF_HEALING_ENABLED", raising=False)
    healer = make_healer()
    page.set_content(PAGE)
    locator = locator_for(page, page_objects, healer)
    with pytest.raises(ElementNotFoundError,
                       match=rf"'login.button' not found with selector '#btn-login' within 1000 ms, and {why}$"):
        locator.click("login.button")
    # Only a healing that was tried is an attempt of the report.
    assert [event.outcome for event in locator.journal.events] == attempts


def test_working_selectors_and_visibility_checks_never_ask_the_healer(page, page_objects):
    page.set_content(PAGE)
    healer = StandInHealer("#signin")
    locator = locator_for(page, page_objects, healer)
    locator.click("working")
    assert locator.is_visible("login.button") is False
    assert healer.calls == []


@pytest.mark.parametrize("name", ["working", "login.button"], ids=["found", "broken"])
def test_an_unknown_action_is_named_whether_or_not_a_heal_would_need_it(page, page_objects, name):
    page.set_content(PAGE)
    healer = StandInHealer("#signin")
    with pytest.raises(ValueError, match="Unknown action 'check'.*one of click, fill, select, text, wait_for"):
        locator_for(page, page_objects, healer).locate(name, "check")
    assert healer.calls == []


def test_open_goes_to_the_page_url_under_base_url(page, page_objects, tmp_path):
    (tmp_path / "login.html").write_text("<title>Acceso</title>", encoding="utf-8")
    locator = ElementLocator(page, page_objects, base_url=tmp_path.as_uri())
    locator.open("login")
    assert page.title() == "Acceso"


def test_a_relative_page_url_without_base_url_names_base_url(page, page_objects):
    with pytest.raises(PageObjectError, match="Page 'login' has the relative url '/login.html' and BASE_URL is not set"):
        ElementLocator(page, page_objects).open("login")
    assert page.url == "about:blank"


@pytest.mark.parametrize("reference, result", [
    ("login.user", ("login", "user", "#user")),
    ("home.user", ("home", "user", "#account")),
    ("language", ("login", "language", "#language")),
    ("user", "several pages"),
    ("missing", r"'missing' is not defined in any page object \(.+\); known: home.user, login.button, "
                r"login.user, login.language, login.message, login.working$"),
    ("login.missing", "has no element"),
    ("nowhere.user", "No page 'nowhere'"),
])
def test_element_names_resolve_by_page_or_alone(page_objects, reference, result):
    if isinstance(result, tuple):
        assert page_objects.resolve(reference) == result
    else:
        with pytest.raises(PageObjectError, match=result):
            page_objects.resolve(reference)
