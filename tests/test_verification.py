"""Trying a suggested selector on the page: its verdict, the match it picks
and what it logs."""
import pytest

from page_fixtures_healing import (  # noqa: F401  (fixtures)
    LocatorDouble,
    PageDouble,
    live_page,
    manager,
)

EARLIER = "earlier choice"
SEL = ".go"


def several(count):
    return ("INFO", f"SELF_HEALING: Selector '{SEL}' encontró {count} elementos. "
                    "Intentando con elementos visibles/interactuables...")


def chosen(position, count):
    return ("INFO", f"SELF_HEALING: Usando elemento #{position} de {count} "
                    "(primer visible/interactuable)")


def fallback(count):
    return ("WARNING", f"SELF_HEALING: Ningún elemento visible de {count}. "
                       "Usando el primero como fallback.")


NONE_FOUND = ("WARNING", f"SELF_HEALING: Selector '{SEL}' encontró 0 elementos. Rechazando.")
HIDDEN = ("WARNING", f"SELF_HEALING: Selector '{SEL}' encontró elemento pero NO es visible.")

HIDE = "display:none"
SHOW = ""


def buttons(*styles):
    return "".join(f'<button class="go" style="{s}">Ir</button>' for s in styles)


@pytest.mark.parametrize(
    ("html", "accepted", "nth_index", "log"),
    [
        pytest.param("<p>nada</p>", False, EARLIER, [NONE_FOUND], id="0 matches"),
        pytest.param(buttons(SHOW), True, None, [], id="1 visible"),
        pytest.param(buttons(HIDE), False, None, [HIDDEN], id="1 hidden"),
        pytest.param(buttons(SHOW, SHOW), True, 0, [several(2), chosen(1, 2)], id="2 visible"),
        pytest.param(buttons(HIDE, SHOW), True, 1, [several(2), chosen(2, 2)],
                     id="2, first hidden"),
        pytest.param(buttons(HIDE, HIDE), True, 0, [several(2), fallback(2)], id="2 hidden"),
        pytest.param(buttons(HIDE, SHOW, SHOW), True, 1, [several(3), chosen(2, 3)],
                     id="3, first hidden"),
        pytest.param(buttons(HIDE, HIDE, SHOW, HIDE, HIDE), True, 0, [several(5), fallback(5)],
                     id="5, only the third visible"),
    ],
)
def test_verdict_on_a_real_page(manager, manager_records, live_page, html, accepted, nth_index,
                                log):
    live_page.set_content(html)
    manager._verified_nth_index = EARLIER
    assert manager._verify_selector(live_page, SEL) is accepted
    assert manager._verified_nth_index == nth_index
    assert manager_records() == log


def test_chosen_index_addresses_the_visible_match(manager, live_page):
    live_page.set_content(buttons(HIDE, SHOW) + "<script>document.querySelectorAll('.go')[1]"
                          ".onclick = () => document.title = 'second';</script>")
    assert manager._verify_selector(live_page, SEL)
    live_page.click(f"{SEL} >> nth={manager._verified_nth_index}")
    assert live_page.title() == "second"


BOOM = RuntimeError("boom")


@pytest.mark.parametrize(
    ("matches", "accepted", "nth_index", "log", "examined"),
    [
        pytest.param([BOOM], True, None,
                     [("DEBUG", "SELF_HEALING: No se pudo verificar visibilidad: boom")], None,
                     id="1, check raises"),
        pytest.param([BOOM, True], True, 1, [several(2), chosen(2, 2)], [0, 1],
                     id="2, first check raises"),
        pytest.param([BOOM, BOOM, True], True, 0, [several(3), fallback(3)], [0, 1],
                     id="3, both checks raise"),
        pytest.param([False, False, True, True, True], True, 0, [several(5), fallback(5)], [0, 1],
                     id="5, never past the second"),
    ],
)
def test_raising_checks(manager, manager_records, matches, accepted, nth_index, log, examined):
    locator = LocatorDouble(matches)
    assert manager._verify_selector(PageDouble(locator=locator), SEL) is accepted
    assert manager._verified_nth_index == nth_index
    assert manager_records() == log
    if examined is not None:
        assert [c[1] for c in locator.calls if c[0] == "nth"] == examined


@pytest.mark.parametrize(
    "page",
    [
        pytest.param(PageDouble(locator_error=BOOM), id="making the locator"),
        pytest.param(PageDouble(locator=LocatorDouble([], count_error=BOOM)), id="counting"),
        pytest.param(PageDouble(locator=LocatorDouble([True, True], nth_error=BOOM)),
                     id="picking a match"),
    ],
)
def test_page_failure_rejects(manager, manager_records, page):
    assert manager._verify_selector(page, SEL) is False
    assert manager_records()[-1] == ("ERROR", f"SELF_HEALING: Error verificando selector '{SEL}': boom")


class Shown(Exception):
    """An error whose str() and format() differ: messages carry its str()."""

    def __str__(self):
        return "str-form"

    def __format__(self, spec):
        return "format-form"


def test_messages_carry_the_error_text_as_str_gives_it(manager, manager_records):
    page = PageDouble(locator=LocatorDouble([], count_error=Shown()))
    assert manager._verify_selector(page, SEL) is False
    assert manager_records()[-1] == (
        "ERROR", f"SELF_HEALING: Error verificando selector '{SEL}': str-form")


@pytest.mark.parametrize("matches", [[KeyboardInterrupt()], [KeyboardInterrupt(), True]])
def test_interrupt_passes_through(manager, matches):
    with pytest.raises(KeyboardInterrupt):
        manager._verify_selector(PageDouble(locator=LocatorDouble(matches)), SEL)


def test_salesforce_single_match_skips_visibility(manager, manager_records):
    locator = LocatorDouble([False])
    page = PageDouble(url="https://acme.my.salesforce.com/home", locator=locator)
    assert manager._verify_selector(page, SEL) is True
    assert "is_visible" not in locator.calls
    assert manager._verified_nth_index is None and manager_records() == []


def test_salesforce_several_matches_go_by_visibility(manager):
    page = PageDouble(url="https://acme.lightning.force.com/", locator=LocatorDouble([False, True]))
    assert manager._verify_selector(page, SEL) is True
    assert manager._verified_nth_index == 1


def test_subclass_rules_are_used(manager):
    class Strict(type(manager)):
        def _is_salesforce_page(self, page):
            return True

        def _validate_salesforce_selector(self, page, locator):
            return "verdict"

    strict = Strict()
    assert strict._verify_selector(PageDouble(locator=LocatorDouble([True])), SEL) == "verdict"


def test_error_escaping_the_single_check_rejects(manager, manager_records):
    class Broken(type(manager)):
        def _is_salesforce_page(self, page):
            raise ValueError("no url")

    assert Broken()._verify_selector(PageDouble(locator=LocatorDouble([True])), SEL) is False
    assert manager_records() == [
        ("ERROR", f"SELF_HEALING: Error verificando selector '{SEL}': no url")]


@pytest.mark.parametrize(
    ("method", "args", "kwargs"),
    [
        ("_verify_selector", (PageDouble(),), {"selector": None}),
        ("_verify_selector", (PageDouble(), type("S", (str,), {})("#x")), {}),
        ("_verify_selector", (PageDouble(),), {}),
        ("_verify_single_element", (PageDouble(), None, LocatorDouble([True])), {}),
        ("_verify_single_element", (PageDouble(), "#x"), {}),
    ],
)
def test_argument_checks(manager, method, args, kwargs):
    page = args[0]
    with pytest.raises(TypeError):
        getattr(manager, method)(*args, **kwargs)
    assert page.calls == [] and manager._verified_nth_index is None


def test_keywords_accepted(manager):
    locator = LocatorDouble([True])
    assert manager._verify_single_element(page=PageDouble(), selector=SEL, locator=locator)
    assert manager._verify_selector(page=PageDouble(locator=locator), selector=SEL)


def test_class_changes_after_use_are_seen(manager):
    # The manager remembers what its class's look-ups gave; changing the
    # class afterwards must still win, for methods and for plain attributes.
    class Changing(type(manager)):
        pass

    changing = Changing()
    page = PageDouble(locator=LocatorDouble([True]))
    assert changing._verify_selector(page, SEL) is True and changing._verified_nth_index is None

    Changing._is_salesforce_page = lambda self, page: True
    Changing._validate_salesforce_selector = lambda self, page, locator: "verdict"
    assert changing._verify_selector(page, SEL) == "verdict"

    stored = []
    Changing._verified_nth_index = property(lambda self: "from the class",
                                            lambda self, value: stored.append(value))
    assert changing._verify_selector(page, SEL) == "verdict"
    assert stored == [None] and changing._verified_nth_index == "from the class"

    del Changing._is_salesforce_page, Changing._verified_nth_index
    assert changing._verify_selector(page, SEL) is True
    assert changing._verified_nth_index is None
