"""The element memory as the locator uses it, in headless Chromium with the real healing
manager and a scripted AI provider: heal once, replay after; heal from the remembered
fingerprint before the AI; refuse what the guard refuses; leave opted-out elements alone."""

import os

import pytest

from tervana_framework.core.healing.element_locator import ElementNotFoundError, HealRefusedError
from tervana_framework.core.element_memory import DOUBTFUL, STALE, SqliteStore
from tervana_framework.core.reporting.healing_report.model import build_report
from tervana_framework.core.shared.healing_events import AI, HEALED, MEMORY, NO_SUGGESTION, REFUSED, REPLAY
from tervana_framework.core.healing.page_objects import PageObjectError, PageObjects

from memory_runs import Run, close_unfinished

ADDRESS = "https://shop.example/account"
KEPT_AS = "/account"  # the address the memory keys it by: the page's place on the site
BEFORE = """<section id="account"><h2>Account</h2>
<button id="delete-account" class="btn danger" onclick="document.title='account gone'">Delete account</button>
<button id="delete-address" class="btn danger" onclick="document.title='address gone'">Delete address</button>
</section>"""
RENAMED = BEFORE.replace('id="delete-account"', 'id="remove-acct"')
REMOVED = BEFORE.replace(BEFORE.splitlines()[1], "")
CLOSE = REMOVED.replace("</section>", '<button id="close-acct">Delete account</button></section>')
ROWS = "".join(f'<tr><td>Item {i}</td><td><button class="del"{" id=target" if i == 2 else ""}>Delete</button>'
               f'</td></tr>' for i in range(1, 4))
PAGE_OBJECT = "page: account\nurl: /account\nelements:\n  delete_account: '#delete-account'\n  row_delete: '#target'\n"


@pytest.fixture
def pages(tmp_path):
    folder = tmp_path / "pages"
    folder.mkdir()
    (folder / "account.yaml").write_text(PAGE_OBJECT, encoding="utf-8")
    return PageObjects.load(folder)


@pytest.fixture
def serve(page):
    """Shows `html` at the shop's account address (any query string)."""
    def show(html, query=""):
        page.unroute("**/*")
        page.route("https://shop.example/**", lambda route: route.fulfill(body=html, content_type="text/html"))
        page.goto(ADDRESS + query)
        return page
    return show


@pytest.fixture
def store(tmp_path, monkeypatch):
    for name in [n for n in os.environ if n.startswith("SELF_HEALING_")]:
        monkeypatch.delenv(name)  # the managers of these runs take the defaults
    yield tmp_path / ".tervana" / "healing.sqlite"
    close_unfinished()


def read(store, question):
    backend = SqliteStore.open(store)
    try:
        return question(backend)
    finally:
        backend.close()


def stored(store):
    """The stored healing of the account's delete button, read from the file."""
    return read(store, lambda backend: backend.healing("account.delete_account", KEPT_AS, "#delete-account"))


def test_a_renamed_element_is_healed_from_its_fingerprint_without_the_ai(page, pages, serve, store):
    serve(BEFORE, "?tab=1")
    first = Run(page, pages, store)
    first.locator.locate("delete_account", "click")
    assert first.locator.last_resolution.source == "selector"
    first.finish()

    serve(RENAMED, "?tab=2")
    run = Run(page, pages, store)
    run.locator.click("delete_account")
    assert page.title() == "account gone"
    resolution = run.locator.last_resolution
    assert (resolution.healed, resolution.source, resolution.selector) == (True, MEMORY, "#remove-acct")
    assert resolution.score >= run.healer.confidence_threshold
    assert run.provider.prompts == []
    assert [(e["original_selector"], e["suggested_selector"], e["success"]) for e in run.healer.healing_log] == [
        ("#delete-account", "#remove-acct", True)]
    assert run.outcomes() == [(HEALED, MEMORY, "#remove-acct")]
    report = build_report(run_id="r", generated_at="now", events=run.journal.events,
                          healing_log=run.healer.healing_log, report_entries=run.healer.get_healing_report_entries())
    assert [(a["source"], len(a["suggestions"])) for a in report["attempts"]] == [(MEMORY, 1)]  # counted once
    run.finish()


def test_a_fingerprint_is_read_once_per_run_and_address(page, pages, serve, store):
    def remembered_text():
        return read(store, lambda backend: backend.fingerprint("account.delete_account", KEPT_AS).text)

    rename = "document.querySelector('#delete-account').textContent = 'Close account'"
    serve(BEFORE)
    run = Run(page, pages, store)
    run.locator.locate("delete_account", "click")
    serve(BEFORE, "?tab=2").evaluate(rename)  # the same address for the memory
    run.locator.locate("delete_account", "click")
    assert remembered_text() == "Delete account"
    run.finish()

    next_run = Run(page, pages, store)
    page.evaluate(rename)
    next_run.locator.locate("delete_account", "click")
    assert remembered_text() == "Close account"
    next_run.finish()


def test_look_alike_neighbours_are_left_to_the_ai(page, pages, serve, store):
    serve(f"<table>{ROWS}</table>")
    Run(page, pages, store).locator.locate("row_delete", "click")
    serve(f"<table>{ROWS.replace(' id=target', '')}</table>")
    run = Run(page, pages, store, answers=["NO_MATCH"])
    with pytest.raises(ElementNotFoundError, match="self-healing found no replacement"):
        run.locator.click("row_delete")
    assert len(run.provider.prompts) == 1


SCREEN_READER_ONLY = "position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0,0,0,0)"


@pytest.mark.parametrize("hider", [f'style="{SCREEN_READER_ONLY}"', 'style="opacity: 0"', "hidden"],
                         ids=["screen-reader-only", "transparent", "hidden"])
@pytest.mark.parametrize("on_wrapper", [False, True], ids=["on-element", "on-wrapper"])
def test_a_hidden_copy_is_never_a_memory_healing(page, pages, serve, store, hider, on_wrapper):
    serve(BEFORE)
    Run(page, pages, store).locator.locate("delete_account", "click")
    copy = '<button id="acct-copy" class="btn danger">Delete account</button>'
    copy = f"<div {hider}>{copy}</div>" if on_wrapper else copy.replace("<button", f"<button {hider}")
    serve(REMOVED.replace("</section>", f"{copy}</section>"))
    run = Run(page, pages, store, answers=["NO_MATCH"])
    with pytest.raises(ElementNotFoundError, match="self-healing found no replacement"):
        run.locator.locate("delete_account", "click")
    assert len(run.provider.prompts) == 1


def test_a_healing_that_passed_is_replayed_by_the_next_run_without_the_ai(page, pages, serve, store):
    serve(CLOSE)
    first = Run(page, pages, store, answers=["#close-acct"])
    first.locator.click("delete_account")
    assert first.outcomes() == [(HEALED, AI, "#close-acct")]
    first.finish(passed=True)

    second = Run(page, pages, store)
    second.locator.click("delete_account")
    resolution = second.locator.last_resolution
    assert (resolution.healed, resolution.source, resolution.selector) == (True, REPLAY, "#close-acct")
    assert second.provider.prompts == []
    assert second.outcomes() == [(HEALED, REPLAY, "#close-acct")]
    assert [e["suggested_selector"] for e in second.healer.healing_log] == ["#close-acct"]
    second.finish(passed=True)
    assert stored(store).replay_count == 1


def test_a_direct_call_of_the_manager_stays_apart_from_the_locators_healing(page, pages, serve, store):
    # The same selector, element and step: only when each was logged tells them apart.
    serve(CLOSE)
    run = Run(page, pages, store, answers=["#gone", "#close-acct"])
    run.healer.max_retries = 0
    assert run.healer.attempt_heal(page, "#delete-account", "delete_account", "hacer click en el elemento",
                                   "I delete my account", "Close account", "Account") is None
    run.locator.click("delete_account")
    report = build_report(run_id="r", generated_at="now", events=run.journal.events,
                          healing_log=run.healer.healing_log, report_entries=run.healer.get_healing_report_entries())
    assert [(a["via_locator"], a["outcome"], [s["suggested_selector"] for s in a["suggestions"]])
            for a in report["attempts"]] == [(True, HEALED, ["#close-acct"]), (False, NO_SUGGESTION, ["#gone"])]
    assert report["attempts"][0]["suggestions"][0]["message"]  # the manager's own words for it
    run.finish()


@pytest.mark.parametrize("first_passed, later_page, status, source", [
    (False, CLOSE, DOUBTFUL, AI),  # nothing was learnt from the failed scenario: the AI heals again
    (True, CLOSE.replace("close-acct", "shut-acct"), STALE, MEMORY),  # the healed element is remembered
], ids=["doubtful-after-a-failed-scenario", "stale-when-it-finds-nothing"])
def test_a_healing_not_to_be_trusted_is_not_replayed(page, pages, serve, store, first_passed, later_page,
                                                      status, source):
    serve(CLOSE)
    first = Run(page, pages, store, answers=["#close-acct"])
    first.locator.click("delete_account")
    first.finish(passed=first_passed)

    serve(later_page)
    later = Run(page, pages, store, answers=["#close-acct"])
    later.locator.click("delete_account")
    assert later.locator.last_resolution.source == source
    assert len(later.provider.prompts) == (source == AI)
    assert stored(store).status == status
    later.finish()
    assert stored(store).status == "active"  # healed again and passed: trusted again


def test_a_refused_heal_fails_the_step_and_is_never_offered_again(page, pages, serve, store):
    serve(REMOVED)
    run = Run(page, pages, store, answers=["#delete-address", "#delete-address", "NO_MATCH"])
    with pytest.raises(HealRefusedError) as refused:
        run.locator.click("delete_account")
    message = str(refused.value)
    assert "'account.delete_account'" in message and "'#delete-address'" in message
    assert "'address' where 'account' was wanted" in message
    assert page.title() != "address gone"
    key = f"#delete-account|{ADDRESS}"
    assert run.healer._failed_suggestions[key] == ["#delete-address"]
    assert key not in run.healer._cache
    (event,) = run.journal.events
    assert (event.outcome, event.healed_selector) == (REFUSED, "#delete-address")
    assert "'address' where 'account' was wanted" in event.reason
    assert [r.selector for r in run.locator.last_resolution.refusals] == ["#delete-address"]

    with pytest.raises(ElementNotFoundError, match="found no replacement"):  # a retry in the run
        run.locator.click("delete_account")
    assert page.title() != "address gone"


def test_an_opted_out_element_is_never_healed(page, tmp_path, serve, store):
    folder = tmp_path / "opt-out"
    folder.mkdir()
    (folder / "account.yaml").write_text(
        "page: account\nelements:\n  delete_account: {selector: '#delete-account', heal: false}\n"
        "  delete_address: '#delete-address'\n", encoding="utf-8")
    pages = PageObjects.load(folder)
    assert pages.resolve("delete_account") == ("account", "delete_account", "#delete-account")
    serve(RENAMED)
    run = Run(page, pages, store, answers=["#remove-acct"])
    with pytest.raises(ElementNotFoundError, match="its page object turns healing off for it"):
        run.locator.click("delete_account")
    assert run.provider.prompts == [] and run.journal.events == []
    run.locator.click("delete_address")  # the plain form is unchanged
    assert page.title() == "address gone"


@pytest.mark.parametrize("entry", ["{heal: false}", "{selector: '#x', heal: 'no'}", "{selector: '#x', heals: false}"])
def test_a_malformed_element_entry_names_the_file_and_the_element(tmp_path, entry):
    (tmp_path / "account.yaml").write_text(f"page: account\nelements:\n  delete_account: {entry}\n",
                                           encoding="utf-8")
    with pytest.raises(PageObjectError, match=r"account.yaml, line 3: element 'delete_account' must be a selector"):
        PageObjects.load(tmp_path)


SIGNUP = ('<label for="password">Password</label><input id="password" name="password" type="password">'
          '<label for="password-confirm">Confirm password</label><input id="password-confirm" '
          'name="password_confirmation" type="password" placeholder="Confirm password">')


def test_a_removed_field_is_healed_neither_from_memory_nor_by_the_ai_to_its_plainer_sibling(
        page, tmp_path, serve, store):
    folder = tmp_path / "signup"
    folder.mkdir()
    (folder / "account.yaml").write_text(
        "page: account\nurl: /account\nelements:\n  confirm_password_input: '#password-confirm'\n", encoding="utf-8")
    pages = PageObjects.load(folder)
    serve(SIGNUP)
    first = Run(page, pages, store)
    first.locator.locate("confirm_password_input", "fill")
    first.finish()

    serve(SIGNUP.split('<label for="password-confirm"')[0])
    run = Run(page, pages, store, answers=["#password", "NO_MATCH"])
    with pytest.raises(HealRefusedError, match="it lacks 'confirm'"):
        run.locator.fill("confirm_password_input", "secret")
    assert page.input_value("#password") == ""
    assert run.outcomes() == [(REFUSED, AI, "#password")]  # the memory offered nothing
    run.finish()
