"""Known breaks in headless Chromium, on both stores: a stored healing is replayed without a wait
for the selector known to be broken, an original that comes back retires its healing, and a
healing learned under one port replays under another."""

import functools
import http.server
import os
import threading

import pytest

from tervana_framework.core.healing.element_locator import ElementNotFoundError
from tervana_framework.core.element_memory import ACTIVE, RETIRED, STALE, open_store
from tervana_framework.core.shared.healing_events import AI, HEALED, MEMORY, REPLAY
from tervana_framework.core.healing.page_objects import PageObjects

from memory_runs import Run, close_unfinished
from postgres_server import fresh_database

KEY, ORIGINAL, HEALED_TO = "account.delete_account", "#delete-account", "#close-acct"
OWN = '<button id="delete-account" onclick="document.title=\'own\'">Delete account</button>'
STAND_IN = '<button id="close-acct" onclick="document.title=\'stand-in\'">Delete account</button>'
BROKEN = f"<section>{STAND_IN}</section>"
REVERTED = f"<section>{OWN}{STAND_IN}</section>"
# The page-object selector finds its element again, but only after a while: a locator that
# waited for it would take it; one that knows the break takes the stand-in at once.
LATE_OWN = BROKEN + ("<script>setTimeout(() => document.querySelector('section')"
                     f".insertAdjacentHTML('afterbegin', `{OWN}`), 4000)</script>")
# What the browser's own CSS cannot see and Playwright's can: an element in an open shadow root.
def in_shadow(html):
    return (f"<section><div id='host'></div></section><script>document.getElementById('host')"
            f".attachShadow({{mode: 'open'}}).innerHTML = `{html}`</script>")


SHADOW_OWN = BROKEN + in_shadow(OWN).replace("<section>", "<div>").replace("</section>", "</div>")
LATE_STAND_IN = ("<section></section><script>setTimeout(() => document.querySelector('section')"
                 f".insertAdjacentHTML('afterbegin', `{STAND_IN}`), 300)</script>")
# The replacement is there, but is now the box of two buttons: a click there must not be made.
BOXED = ('<section><div id="close-acct"><button onclick="document.title=\'stand-in\'">Delete account</button>'
         '<button>Keep account</button></div></section>')
SLOW_MS = 20_000  # far beyond the late element, so a wait for it would always see it
WAIT_MS = 2000  # for elements that are there: room for a loaded machine


@pytest.fixture(params=["sqlite", "postgres"])
def location(request, tmp_path, monkeypatch):
    for name in [n for n in os.environ if n.startswith("SELF_HEALING_")]:
        monkeypatch.delenv(name)  # the managers of these runs take the defaults
    yield str(tmp_path / "healing.sqlite") if request.param == "sqlite" else fresh_database()
    close_unfinished()


@pytest.fixture
def pages(tmp_path):
    (tmp_path / "pages").mkdir()
    (tmp_path / "pages" / "account.yaml").write_text(
        f"page: account\nurl: /account.html\nelements:\n  delete_account: '{ORIGINAL}'\n", encoding="utf-8")
    return PageObjects.load(tmp_path / "pages")


def show(page, html):
    page.route("https://shop.example/**", lambda route: route.fulfill(body=html, content_type="text/html"))
    page.goto("https://shop.example/account.html")


@pytest.fixture
def sqlite_file(tmp_path, monkeypatch):
    for name in [n for n in os.environ if n.startswith("SELF_HEALING_")]:
        monkeypatch.delenv(name)
    yield str(tmp_path / "healing.sqlite")
    close_unfinished()


def stored(location):
    store = open_store(location)
    try:
        return store.healing(KEY, "/account.html", ORIGINAL)
    finally:
        store.close()


def learn(page, pages, location):
    """A first run heals the broken button with the AI, in a scenario that passes."""
    show(page, BROKEN)
    first = Run(page, pages, location, answers=[HEALED_TO], timeout_ms=WAIT_MS)
    first.locator.click("delete_account")
    assert first.outcomes() == [(HEALED, AI, HEALED_TO)]
    first.finish()


@pytest.mark.parametrize("learned, source, title", [
    (True, REPLAY, "stand-in"),  # known to be broken: no wait for the page-object selector
    (False, "selector", "own"),  # a first break: the full wait, which sees the late element
], ids=["known-break-replayed-at-once", "first-break-waits"])
def test_a_known_break_takes_its_replacement_without_waiting_for_the_broken_selector(
        page, pages, location, learned, source, title):
    if learned:
        learn(page, pages, location)
    show(page, LATE_OWN)
    run = Run(page, pages, location, timeout_ms=SLOW_MS)
    run.locator.click("delete_account")
    assert (run.locator.last_resolution.source, page.title()) == (source, title)
    assert run.provider.prompts == []
    run.finish()


def test_an_original_that_comes_back_is_used_and_retires_its_healing(page, pages, location):
    show(page, BROKEN)
    first = Run(page, pages, location, answers=[HEALED_TO], timeout_ms=WAIT_MS)
    first.locator.click("delete_account")
    show(page, REVERTED)  # later in the same run
    first.locator.click("delete_account")
    assert (first.locator.last_resolution.source, page.title()) == ("selector", "own")
    assert KEY not in first.locator.healed
    first.finish()
    assert stored(location).status == ACTIVE  # the scenario needed it

    second = Run(page, pages, location, timeout_ms=WAIT_MS)
    second.locator.click("delete_account")
    resolution = second.locator.last_resolution
    assert (resolution.source, resolution.healed, page.title()) == ("selector", False, "own")
    assert second.journal.events == [] and second.provider.prompts == []
    second.finish()
    assert stored(location).status == RETIRED

    show(page, BROKEN)  # broken again: a retired healing is not replayed but healed afresh
    third = Run(page, pages, location, answers=[HEALED_TO], timeout_ms=WAIT_MS)
    third.locator.click("delete_account")
    ((outcome, source, healed),) = third.outcomes()
    assert (outcome, healed) == (HEALED, HEALED_TO) and source in (MEMORY, AI)
    third.finish()
    assert stored(location).status == ACTIVE


@pytest.mark.parametrize("later, source, title", [
    (BROKEN, "run", "stand-in"),
    (REVERTED, "selector", "own"),
    (SHADOW_OWN, "selector", "own"),  # back where only Playwright's CSS looks
    (in_shadow(STAND_IN), "run", "stand-in"),
    (LATE_STAND_IN, "run", "stand-in"),  # not there yet at the first look: waited for
], ids=["still-broken", "original-back", "original-back-in-shadow-root", "replacement-in-shadow-root",
        "replacement-late"])
def test_an_element_healed_in_this_run_is_found_where_playwright_finds_it(page, pages, sqlite_file, later,
                                                                          source, title):
    show(page, BROKEN)
    run = Run(page, pages, sqlite_file, answers=[HEALED_TO], timeout_ms=WAIT_MS)
    run.locator.click("delete_account")
    show(page, later)
    run.locator.click("delete_account")
    assert (run.locator.last_resolution.source, page.title()) == (source, title)
    assert len(run.provider.prompts) == 1
    run.finish()


@pytest.mark.parametrize("later", [BOXED, in_shadow(BOXED)], ids=["light-dom", "shadow-root"])
def test_a_stored_replacement_the_guard_would_refuse_now_is_not_replayed(page, pages, sqlite_file, later):
    learn(page, pages, sqlite_file)
    show(page, later)
    run = Run(page, pages, sqlite_file, answers=["NO_MATCH"], timeout_ms=WAIT_MS)
    with pytest.raises(ElementNotFoundError):
        run.locator.click("delete_account")
    assert page.title() != "stand-in" and run.locator.last_resolution.source is None
    assert stored(sqlite_file).status == STALE
    run.finish()


@pytest.fixture
def two_servers(tmp_path):
    """The same site served on two ports, as a test server started on a random port is."""
    site = tmp_path / "site"
    site.mkdir()
    (site / "account.html").write_text(BROKEN, encoding="utf-8")
    handler = functools.partial(_QuietHandler, directory=str(site))
    servers = [http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) for _ in range(2)]
    threads = [threading.Thread(target=server.serve_forever, daemon=True) for server in servers]
    for thread in threads:
        thread.start()
    yield [f"http://127.0.0.1:{server.server_address[1]}" for server in servers]
    for server in servers:
        server.shutdown()
        server.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def test_a_healing_learned_on_one_port_is_replayed_on_another(page, pages, location, two_servers):
    first_site, second_site = two_servers
    first = Run(page, pages, location, answers=[HEALED_TO], timeout_ms=WAIT_MS, base_url=first_site)
    first.locator.open("account")
    first.locator.click("delete_account")
    first.finish()

    second = Run(page, pages, location, timeout_ms=WAIT_MS, base_url=second_site)
    second.locator.open("account")
    assert page.url == f"{second_site}/account.html"
    second.locator.click("delete_account")
    assert second.outcomes() == [(HEALED, REPLAY, HEALED_TO)]
    assert second.provider.prompts == [] and page.title() == "stand-in"
    second.finish()
    assert stored(location).replay_count == 1
