"""Capturing the cleaned, size-capped body HTML of a live page."""
import sys

import pytest
from playwright.sync_api import Error as PlaywrightError

from tervana_framework.core.selfmend import SelfHealingManager

MARKER = "\n<!-- [HTML TRUNCADO - se muestran los primeros elementos] -->"
FALLBACK = "<error>No se pudo capturar el HTML de la página</error>"
CAPTURE_FAILED = "SELF_HEALING: Error capturando HTML: "
CAPTURE_SCRIPT = (
    '() => {\n'
    '                // Clonar el body para no modificar la página\n'
    '                const clone = document.body.cloneNode(true);\n'
    '                \n'
    '                // Remover scripts y styles para reducir ruido\n'
    "                clone.querySelectorAll('script, style, noscript, svg, link[rel=stylesheet]').forEach(el => el.remove());\n"
    '                \n'
    '                // Remover atributos de tracking/analytics que no aportan\n'
    "                clone.querySelectorAll('[data-gtm-click], [data-analytics]').forEach(el => {\n"
    "                    el.removeAttribute('data-gtm-click');\n"
    "                    el.removeAttribute('data-analytics');\n"
    '                });\n'
    '                \n'
    '                return clone.innerHTML;\n'
    '            }'
)


@pytest.fixture
def manager():
    return SelfHealingManager()


NOISE = (
    "<script>window.tracked = 1;</script>"
    "<style>.hidden { display: none }</style>"
    "<noscript>Activa JavaScript</noscript>"
    '<svg viewBox="0 0 10 10"><circle r="4"></circle></svg>'
    '<link rel="stylesheet" href="data:text/css,p%7B%7D">'
)
NOISE_SELECTOR = "script, style, noscript, svg, link[rel=stylesheet]"


def test_noise_is_left_out_of_the_copy_only(page, manager, manager_records):
    page.set_content(
        "<html><head><title>Tienda</title><style>body{margin:0}</style></head><body>"
        '<main id="app"><form><section><div class="deep">' + NOISE + "</div>"
        '<button id="go" data-gtm-click="cta" data-analytics="x" aria-label="Ir">Ir</button>'
        '<link rel="icon" href="data:,">'
        "</section></form>" + NOISE + "</main></body></html>"
    )
    html = manager._capture_relevant_html(page)
    assert html == (
        '<main id="app"><form><section><div class="deep"></div>'
        '<button id="go" aria-label="Ir">Ir</button>'
        '<link rel="icon" href="data:,">'
        "</section></form></main>"
    )
    assert page.locator(NOISE_SELECTOR).count() == 10 + 1  # the head's style stays too
    assert page.get_attribute("#go", "data-gtm-click") == "cta"
    assert page.get_attribute("#go", "data-analytics") == "x"
    assert manager_records() == []


def test_tracking_attributes_go_from_every_element(page, manager):
    page.set_content(
        '<ul data-analytics="list"><li data-gtm-click="1" data-x="keep">a</li>'
        '<li data-gtm-click="2">b</li><li data-analytics="">c</li></ul>'
    )
    assert manager._capture_relevant_html(page) == '<ul><li data-x="keep">a</li><li>b</li><li>c</li></ul>'


BODY = "<p>" + "a" * 20 + "😀" + "b" * 5 + "</p>"
EMOJI_AT = BODY.index("😀")


@pytest.mark.parametrize(
    ("limit", "expected"),
    [
        (len(BODY), BODY),
        (len(BODY) + 1, BODY),
        (len(BODY) - 1, BODY[:-1] + MARKER),
        (EMOJI_AT + 1, BODY[: EMOJI_AT + 1] + MARKER),
        (EMOJI_AT, BODY[:EMOJI_AT] + MARKER),
        (0, MARKER),
        (-4, BODY[:-4] + MARKER),
        (-len(BODY), MARKER),
        (-len(BODY) - 5, MARKER),
    ],
)
def test_truncation_counts_characters(page, manager, limit, expected):
    page.set_content(f"<html><body>{BODY}</body></html>")
    manager.max_html_length = limit
    html = manager._capture_relevant_html(page)
    assert html == expected
    if expected.endswith(MARKER):
        assert html[: -len(MARKER)] == BODY[:limit]
        assert len(html) == len(BODY[:limit]) + 62


@pytest.mark.parametrize(("limit", "expected"), [(0, ""), (15000, ""), (-1, MARKER)])
def test_empty_body(page, manager, limit, expected):
    page.set_content("<html><body></body></html>")
    manager.max_html_length = limit
    assert manager._capture_relevant_html(page) == expected


def test_closed_page_gives_the_fallback(browser, manager, manager_records):
    page = browser.new_page()
    page.close()
    with pytest.raises(PlaywrightError) as closed:
        page.evaluate("() => 1")
    assert manager._capture_relevant_html(page=page) == FALLBACK
    assert manager_records() == [("WARNING", CAPTURE_FAILED + str(closed.value))]


def test_page_without_body_gives_the_fallback(page, manager, manager_records):
    page.set_content("<p>x</p>")
    page.evaluate("() => document.documentElement.removeChild(document.body)")
    assert manager._capture_relevant_html(page) == FALLBACK
    [(level, message)] = manager_records()
    assert level == "WARNING" and message.startswith(CAPTURE_FAILED) and "cloneNode" in message


class ScriptedPage:
    """For what a browser will not do on demand: odd results and interruptions."""

    def __init__(self, result):
        self.result = result
        self.calls = []

    def evaluate(self, *args, **kwargs):
        self.calls.append((args, kwargs))
        if isinstance(self.result, BaseException):
            raise self.result
        return self.result


def test_the_script_is_passed_alone(manager):
    page = ScriptedPage("<p>x</p>")
    assert manager._capture_relevant_html(page) == "<p>x</p>"
    assert page.calls == [((CAPTURE_SCRIPT,), {})] and len(CAPTURE_SCRIPT) == 722


@pytest.mark.parametrize(
    ("result", "error_text"),
    [
        (None, "page.evaluate returned NoneType, not str"),
        (["<p>"], "page.evaluate returned list, not str"),
        (ValueError("navegación en curso"), "navegación en curso"),
    ],
)
def test_bad_results_give_the_fallback(manager, manager_records, result, error_text):
    assert manager._capture_relevant_html(ScriptedPage(result)) == FALLBACK
    assert manager_records() == [("WARNING", CAPTURE_FAILED + error_text)]


@pytest.mark.parametrize("interruption", [KeyboardInterrupt(), SystemExit(1)])
def test_interruptions_pass_through(manager, manager_records, interruption):
    with pytest.raises(type(interruption)):
        manager._capture_relevant_html(ScriptedPage(interruption))
    assert manager_records() == []


def test_argument_binding(manager):
    with pytest.raises(TypeError, match="missing required argument 'page'"):
        manager._capture_relevant_html()
    with pytest.raises(TypeError, match="at most 1"):
        manager._capture_relevant_html(None, None)


def test_page_is_not_leaked(manager):
    page = ScriptedPage("<p>" + "x" * 100 + "</p>")
    manager.max_html_length = 50
    before = sys.getrefcount(page), sys.getrefcount(page.result)
    for _ in range(1000):
        manager._capture_relevant_html(page)
    page.calls.clear()
    assert (sys.getrefcount(page), sys.getrefcount(page.result)) == before
