"""The element memory's storage: every backend passes the same tests (the `store` fixture is
parametrised over them); the SQLite file's own promises (parallel writers, schema versions,
damaged files) follow."""

import logging
import sqlite3
import subprocess
import sys
import textwrap
from datetime import datetime, timedelta, timezone

import pytest

from tervana_framework.core.element_memory import (ACTIVE, DOUBTFUL, STALE, ElementMemory, Fingerprint,
                                                   PostgresStore, SiteAddresses, SqliteStore, StoreError)
from tervana_framework.core.element_memory import migrations
from tervana_framework.core.element_memory import postgres_store as postgres_store_module
from tervana_framework.core.element_memory import sqlite_store as sqlite_store_module
from tervana_framework.core.element_memory.fingerprint import Ancestor
from tervana_framework.core.shared.healing_events import AI, HEALED, REPLAY, HealingEvent

from behave_runs import PACKAGE_PYTHONPATH
from postgres_server import fresh_database

URL = "https://shop.example/account"
BUTTON = Fingerprint(tag="button", id="delete-account", classes=["btn", "danger"], text="Delete account",
                     test_ids={"data-testid": "delete"}, ancestry=[Ancestor("section", "acc", ["card"], 0)])


def open_sqlite(tmp_path):
    return SqliteStore.open(tmp_path / "memory" / "healing.sqlite")


def open_postgres(tmp_path):
    return PostgresStore.open(fresh_database())


BACKENDS = {"sqlite": open_sqlite, "postgres": open_postgres}


@pytest.fixture(params=sorted(BACKENDS))
def store(request, tmp_path):
    store = BACKENDS[request.param](tmp_path)
    yield store
    store.close()


def test_fingerprints_round_trip_per_element_and_address(store):
    assert store.fingerprint("account.delete", URL) is None
    store.save_fingerprint("account.delete", URL, BUTTON)
    assert store.fingerprint("account.delete", URL) == BUTTON
    assert store.fingerprint("account.delete", URL + "/other") is None
    changed = Fingerprint(tag="button", text="Remove account")
    store.save_fingerprint("account.delete", URL, changed)
    assert store.fingerprint("account.delete", URL) == changed


def test_a_healing_keeps_its_status_and_counts_its_replays(store):
    key = ("account.delete", URL, "#delete")
    assert store.healing(*key) is None
    store.save_healing(*key, "#remove-account", BUTTON)
    stored = store.healing(*key)
    assert (stored.healed_selector, stored.fingerprint, stored.status, stored.replay_count) == (
        "#remove-account", BUTTON, ACTIVE, 0)
    assert stored.healed_at
    store.count_replay(*key)
    store.count_replay(*key)
    store.set_status(*key, DOUBTFUL)
    stored = store.healing(*key)
    assert (stored.status, stored.replay_count) == (DOUBTFUL, 2) and stored.last_replayed_at
    store.save_healing(*key, "#drop-account", None)  # healed again: a fresh record
    stored = store.healing(*key)
    assert (stored.healed_selector, stored.fingerprint, stored.status, stored.replay_count) == (
        "#drop-account", None, ACTIVE, 0)
    store.set_status("account.other", URL, "#x", STALE)  # nothing stored: nothing happens
    assert store.healing("account.other", URL, "#x") is None


def test_healings_are_listed_forgotten_and_pruned_by_their_last_use(store, monkeypatch):
    for days_ago, element in [(40, "account.old"), (40, "account.replayed"), (1, "account.new")]:
        written(monkeypatch, days_ago)
        store.save_healing(element, "/account", "#x", "#y", BUTTON)
        store.save_fingerprint(element, "/account", BUTTON)
    written(monkeypatch, 2)
    store.count_replay("account.replayed", "/account", "#x")  # healed long ago, but used lately
    assert [h.element for h in store.healings()] == ["account.new", "account.old", "account.replayed"]
    assert store.healings()[1].fingerprint == BUTTON
    assert store.prune(_ago(30)) == (1, 2)
    assert [h.element for h in store.healings()] == ["account.new", "account.replayed"]
    assert [f.element for f in store.fingerprints()] == ["account.new"]
    store.save_healing("account.new", "/other", "#x", "#z", None)
    assert store.forget("account.new", "/other") == 1
    assert store.forget("account.new") == 1 and store.fingerprints() == []
    assert store.forget("account.none") == 0
    assert [h.element for h in store.healings()] == ["account.replayed"]


def written(monkeypatch, days_ago):
    """What the stores write from now on is dated `days_ago` days back."""
    for module in (sqlite_store_module, postgres_store_module):
        monkeypatch.setattr(module, "now", lambda: _ago(days_ago))


def _ago(days):
    return (datetime.now(timezone.utc) - timedelta(days=days)).isoformat(timespec="seconds")


WRITER = textwrap.dedent("""
    import sys
    from tervana_framework.core.element_memory import Fingerprint, SqliteStore
    path, worker, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    store = SqliteStore.open(path)
    for i in range(rounds):
        store.save_fingerprint(f"page.e{worker}_{i}", "https://x.example/", Fingerprint(tag="button", text=str(i)))
        store.save_healing(f"page.e{worker}_{i}", "https://x.example/", "#old", f"#new{i}", None)
        store.count_replay("page.shared", "https://x.example/", "#old")
    store.close()
""")


def test_parallel_processes_write_one_file_without_losing_a_row(tmp_path):
    path = tmp_path / "healing.sqlite"
    setup = SqliteStore.open(path)
    setup.save_healing("page.shared", "https://x.example/", "#old", "#new", None)
    setup.close()
    workers, rounds = 6, 40
    env = {"PYTHONPATH": PACKAGE_PYTHONPATH}
    processes = [subprocess.Popen([sys.executable, "-c", WRITER, str(path), str(w), str(rounds)], env=env)
                 for w in range(workers)]
    assert [p.wait(timeout=120) for p in processes] == [0] * workers
    with sqlite3.connect(path) as db:
        assert db.execute("PRAGMA journal_mode").fetchone() == ("wal",)
        assert db.execute("PRAGMA integrity_check").fetchone() == ("ok",)
        assert db.execute("SELECT count(*) FROM fingerprints").fetchone() == (workers * rounds,)
        assert db.execute("SELECT count(*) FROM healings").fetchone() == (workers * rounds + 1,)
        assert db.execute("SELECT replay_count FROM healings WHERE element = 'page.shared'").fetchone() == (
            workers * rounds,)
    db.close()


def test_an_older_file_is_migrated_step_by_step_and_keeps_its_rows(tmp_path, monkeypatch):
    path = tmp_path / "healing.sqlite"
    store = SqliteStore.open(path)
    store.save_fingerprint("page.e", URL, BUTTON)
    store.close()
    step = migrations.SCHEMA_VERSION + 1
    monkeypatch.setattr(migrations, "SCHEMA_VERSION", step)
    monkeypatch.setitem(migrations.MIGRATIONS, step, ("ALTER TABLE {fingerprints} ADD COLUMN note TEXT",))
    store = SqliteStore.open(path)
    assert store.fingerprint("page.e", URL) == BUTTON
    store.close()
    with sqlite3.connect(path) as db:
        assert db.execute("PRAGMA user_version").fetchone() == (step,)
        assert "note" in [row[1] for row in db.execute("PRAGMA table_info(fingerprints)")]
    db.close()


def damaged(path):
    path.write_bytes(b"not a database, but somebody's file " * 200)


def newer(path):
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE kept (x)")
    db.execute("PRAGMA user_version = 99")
    db.commit()
    db.close()


def directory(path):
    path.mkdir()


@pytest.mark.parametrize("spoil, complaint", [
    (damaged, "file is not a database"),
    (newer, "written by a newer version"),
    (directory, "unable to open database file"),
], ids=["corrupt", "newer-schema", "unreadable"])
def test_an_unusable_file_warns_once_and_is_left_as_it_was(tmp_path, caplog, spoil, complaint):
    path = tmp_path / "healing.sqlite"
    spoil(path)
    before = path.read_bytes() if path.is_file() else None
    with caplog.at_level(logging.WARNING, logger="tervana_framework"):
        assert ElementMemory.open(path) is None
    (record,) = caplog.records
    assert record.getMessage().startswith("Element memory unavailable, the run goes on without it: ")
    assert str(path) in record.getMessage() and complaint in record.getMessage()
    if before is not None:
        assert path.read_bytes() == before


def test_a_store_failing_mid_run_warns_once_and_the_memory_turns_off(tmp_path, caplog):
    class FailingStore(SqliteStore):
        def fingerprint(self, element, url):
            raise StoreError("disk I/O error")

    path = tmp_path / "healing.sqlite"
    opened = SqliteStore.open(path)
    memory = ElementMemory(FailingStore(opened._db, path))
    with caplog.at_level(logging.WARNING, logger="tervana_framework"):
        assert memory.fingerprint("page.e", URL) is None
        assert memory.fingerprint("page.e", URL) is None
        memory.record_fingerprint("page.e", URL, BUTTON)
    assert [r.getMessage() for r in caplog.records] == [
        "Element memory unavailable, the run goes on without it: disk I/O error"]
    assert not memory.active


@pytest.mark.parametrize("path", ["", "   ", None])
def test_an_empty_path_means_no_memory(path):
    assert ElementMemory.open(path) is None


def event(source, passed, healed="#remove-account"):
    return HealingEvent(element="account.delete", original_selector="#delete", outcome=HEALED,
                        source=source, healed_selector=healed, url=URL + "?tab=2", scenario_passed=passed)


def test_healings_are_kept_when_their_scenario_passed_and_doubtful_when_it_failed(tmp_path):
    memory = ElementMemory.open(tmp_path / "healing.sqlite")
    healed = event(AI, True)
    memory.healing_used(healed, BUTTON)
    memory.scenario_finished([healed])
    assert memory.replayable("account.delete", URL, "#delete").healed_selector == "#remove-account"
    assert memory.fingerprint("account.delete", URL + "?other=1") == BUTTON  # query string ignored

    replayed = event(REPLAY, True)
    memory.healing_used(replayed, BUTTON)
    memory.scenario_finished([replayed])
    assert memory.replayable("account.delete", URL, "#delete").replay_count == 1

    failed = event(REPLAY, False)
    memory.healing_used(failed, BUTTON)
    memory.scenario_finished([failed])
    assert memory.replayable("account.delete", URL, "#delete") is None
    assert memory.store.healing("account.delete", "/account", "#delete").status == DOUBTFUL  # kept by site address

    healed_again = event(AI, True, healed="#drop-account")
    memory.healing_used(healed_again, None)
    memory.scenario_finished([healed_again])
    assert memory.replayable("account.delete", URL, "#delete").healed_selector == "#drop-account"
    memory.close()


@pytest.mark.parametrize("url, base_url, page_url, kept_as", [
    ("http://127.0.0.1:5123/account?tab=2", "", "/account", "/account"),  # host, port and query go
    ("https://staging.shop.example/account", "http://localhost:8000", "/account", "/account"),
    ("http://localhost:8000/app/account#orders", "http://localhost:8000/app/", "/account", "/account#orders"),
    ("http://preview-7.shop.example/pr/7/", "http://preview-7.shop.example/pr/7", "", "/"),
    ("http://localhost:8000/elsewhere", "http://localhost:8000/app", "/account", "/elsewhere"),
    ("https://login.partner.example/sso?state=1", "http://localhost:8000", "https://login.partner.example/sso",
     "https://login.partner.example/sso"),  # an absolute page-object url keeps its host
    ("file:///srv/site/account.html", "file:///srv/site", "/account.html", "/account.html"),
    ("about:blank", "http://localhost:8000", "", "about:blank"),
], ids=["test-port", "other-host", "under-base-path", "base-itself", "outside-base-path", "absolute-page",
        "file-under-base", "no-address"])
def test_a_page_is_kept_by_its_address_on_the_site(url, base_url, page_url, kept_as):
    addresses = SiteAddresses(base_url, {"account": page_url})
    assert addresses("account.delete", url) == kept_as


def version_one_sqlite(tmp_path):
    path = tmp_path / "old.sqlite"
    db = sqlite3.connect(path, isolation_level=None)
    migrations.run(db, migrations.SQLITE, 1)
    db.execute("PRAGMA user_version = 1")
    return db, path, migrations.SQLITE, lambda: SqliteStore.open(path)


def version_one_postgres(tmp_path):
    import psycopg
    url = fresh_database()
    db = psycopg.connect(url, autocommit=True)
    migrations.run(db, migrations.POSTGRES, 1)
    db.execute("CREATE TABLE tervana_schema (version INTEGER NOT NULL)")
    db.execute("INSERT INTO tervana_schema VALUES (1)")
    return db, url, migrations.POSTGRES, lambda: PostgresStore.open(url)


@pytest.mark.parametrize("make", [version_one_sqlite, version_one_postgres], ids=["sqlite", "postgres"])
def test_a_store_keyed_by_host_is_rekeyed_by_site_address_in_place(tmp_path, make):
    db, _, dialect, reopen = make(tmp_path)
    data = '{"tag": "button"}'
    healings = [  # element, url, original, healed, healed_at, last replayed
        ("account.delete", "http://127.0.0.1:5001/account", "#delete", "#old-port", "2026-01-01T00:00:00+00:00", ""),
        ("account.delete", "http://127.0.0.1:5002/account", "#delete", "#new-port", "2026-01-02T00:00:00+00:00", ""),
        ("account.delete", "https://staging.example/account", "#delete", "#replayed", "2025-12-01T00:00:00+00:00",
         "2026-01-03T00:00:00+00:00"),  # used last of the three: it is kept
        ("login.user", "file:///srv/login.html", "#user", "#username", "2026-01-01T00:00:00+00:00", ""),
    ]
    for row in healings:
        db.execute(dialect.sql("INSERT INTO {healings} VALUES (?, ?, ?, ?, ?, 'active', ?, 2, ?)"),
                   row[:4] + (data,) + row[4:])
    for url, at in [("http://127.0.0.1:5001/account", "2026-01-05T00:00:00+00:00"),
                    ("http://127.0.0.1:5002/account", "2026-01-04T00:00:00+00:00")]:
        db.execute(dialect.sql("INSERT INTO {fingerprints} VALUES ('account.delete', ?, ?, ?)"),
                   (url, '{"tag": "button", "text": "%s"}' % at, at))
    db.close()
    store = reopen()
    try:
        assert [(h.element, h.url, h.healed_selector, h.replay_count) for h in store.healings()] == [
            ("account.delete", "/account", "#replayed", 2), ("login.user", "file:///srv/login.html", "#username", 2)]
        assert [(f.url, f.recorded_at) for f in store.fingerprints()] == [("/account", "2026-01-05T00:00:00+00:00")]
    finally:
        store.close()
    store = reopen()  # upgraded once: opening again changes nothing
    store.close()
