"""Recognising a Salesforce page, and the stricter test of a single match there."""
import pytest
from hypothesis import HealthCheck, given, settings, strategies as st

from page_fixtures_healing import (  # noqa: F401  (fixtures)
    LocatorDouble,
    PageDouble,
    live_page,
    manager,
)

BODY_CLASS_SCRIPT = ("evaluate", "() => document.body.className")


class UnreadableUrl(PageDouble):
    @property
    def url(self):
        raise RuntimeError("page closed")

    @url.setter
    def url(self, value):
        pass


@pytest.mark.parametrize(
    ("url", "expected"),
    [
        ("https://acme.my.salesforce.com/lightning/page/home", True),
        ("https://login.SALESFORCE.COM/", True),
        ("https://acme.lightning.force.com/lightning/o/Account/list", True),
        ("HTTPS://ACME.LIGHTNING.FORCE.COM/", True),
        # Lower-casing is the interpreter's, so "İ" does not hide a domain.
        ("https://acme.l\u0130ghtning.force.com/", False),
        ("https://force.com/", False),
        ("https://salesforce.co/m", False),
        ("https://a.example/" + "A" * 600 + "?next=Lightning.Force.Com", True),
    ],
)
def test_recognised_by_address_alone(manager, manager_records, url, expected):
    page = PageDouble(url=url)
    assert manager._is_salesforce_page(page) is expected
    assert (BODY_CLASS_SCRIPT in page.calls) is not expected
    assert manager_records() == []


DOMAIN_PIECES = st.sampled_from(["salesforce.com", "lightning.force.com", "SalesForce.COM",
                                  "lightning.force.co", "force.com", "s", "l", "İ", "é", "/"])


@settings(max_examples=300, deadline=None,
          suppress_health_check=[HealthCheck.function_scoped_fixture])  # the manager keeps no state here
@given(st.lists(st.one_of(DOMAIN_PIECES, st.text(max_size=4)), max_size=8).map("".join))
def test_address_test_is_pythons_lower_and_in(manager, url):
    # Compared with the expression a Python developer would write.
    lowered = url.lower()
    expected = "salesforce.com" in lowered or "lightning.force.com" in lowered
    page = PageDouble(url=url, body_class="")
    assert manager._is_salesforce_page(page) is expected


@pytest.mark.parametrize(
    ("body_class", "expected"),
    [
        ("slds-scope", True),
        ("desktop SLDS-brand", True),
        ("sldx", False),
        ("", False),
        (None, False),
        (42, False),
        (RuntimeError("no body"), False),
    ],
)
def test_recognised_by_body_class(manager, manager_records, body_class, expected):
    assert manager._is_salesforce_page(PageDouble(body_class=body_class)) is expected
    assert manager_records() == []


def test_unreadable_address_is_not_salesforce(manager, manager_records):
    page = UnreadableUrl()
    assert manager._is_salesforce_page(page=page) is False
    assert page.calls == [] and manager_records() == []


@pytest.mark.parametrize(("body", "expected"), [
    ('<body class="Slds-Scope one"><p>x</p></body>', True),
    ("<body><p>x</p></body>", False),
])
def test_body_class_on_a_real_page(manager, live_page, body, expected):
    live_page.set_content(body)
    assert manager._is_salesforce_page(live_page) is expected


def test_interrupt_passes_through_recognition(manager):
    with pytest.raises(KeyboardInterrupt):
        manager._is_salesforce_page(PageDouble(body_class=KeyboardInterrupt()))


NOT_USABLE = ("WARNING", "SELF_HEALING (Salesforce): El selector encontró elemento pero NO es "
                         "interactuable (podría estar deshabilitado o hidden).")


def not_unique(count):
    return ("WARNING", f"SELF_HEALING (Salesforce): El selector no es único en Salesforce "
                       f"({count} elementos encontrados). Rechazando.")


@pytest.mark.parametrize(
    ("locator", "accepted", "log"),
    [
        pytest.param(LocatorDouble([]), False, [not_unique(0)], id="0 matches"),
        pytest.param(LocatorDouble([True, True]), False, [not_unique(2)], id="2 matches"),
        pytest.param(LocatorDouble([True] * 5), False, [not_unique(5)], id="5 matches"),
        pytest.param(LocatorDouble([True]), True, [], id="usable"),
        pytest.param(LocatorDouble([True], usable=False), False, [NOT_USABLE], id="not usable"),
        pytest.param(LocatorDouble([True], usable=0), False, [NOT_USABLE], id="falsy"),
        pytest.param(LocatorDouble([True], usable=RuntimeError("detached")), True,
                     [("DEBUG", "SELF_HEALING: No se pudo validar interactuabilidad: detached")],
                     id="check raises"),
        pytest.param(LocatorDouble([], count_error=RuntimeError("closed")), False,
                     [("ERROR", "SELF_HEALING (Salesforce): Error validando selector: closed")],
                     id="count raises"),
    ],
)
def test_single_match_rules(manager, manager_records, locator, accepted, log):
    assert manager._validate_salesforce_selector(None, locator) is accepted
    assert manager_records() == log


def test_evaluated_script(manager):
    locator = LocatorDouble([True])
    manager._validate_salesforce_selector(page=None, locator=locator)
    assert locator.calls == ["count", ("evaluate", "el => !el.disabled && el.offsetHeight > 0")]


@pytest.mark.parametrize(
    ("element", "accepted"),
    [
        ('<button id="save">Guardar</button>', True),
        ('<button id="save" disabled>Guardar</button>', False),
        ('<div id="save" style="height:0;overflow:hidden">Guardar</div>', False),
    ],
)
def test_single_match_on_a_real_page(manager, live_page, element, accepted):
    live_page.set_content(element)
    locator = live_page.locator("#save")
    assert manager._validate_salesforce_selector(live_page, locator) is accepted


def test_interrupt_passes_through_validation(manager):
    with pytest.raises(KeyboardInterrupt):
        manager._validate_salesforce_selector(None, LocatorDouble([True], usable=KeyboardInterrupt()))
