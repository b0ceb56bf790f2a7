"""The element memory's storage: every backend passes the same tests (the `store` fixture is
parametrised over them); the SQLite file's own promises (parallel writers, schema versions,
damaged files) follow."""

import logging
import sqlite3
import subprocess
import sys
import textwrap

import pytest

from tervana_framework.core.element_memory import (ACTIVE, DOUBTFUL, STALE, ElementMemory, Fingerprint,
                                                   PostgresStore, SqliteStore, StoreError)
from tervana_framework.core.element_memory import sqlite_store
from tervana_framework.core.element_memory.fingerprint import Ancestor
from tervana_framework.core.healing_events import AI, HEALED, REPLAY, HealingEvent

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
    monkeypatch.setattr(sqlite_store, "SCHEMA_VERSION", 2)
    monkeypatch.setitem(sqlite_store.MIGRATIONS, 2, ("ALTER TABLE fingerprints ADD COLUMN note TEXT",))
    store = SqliteStore.open(path)
    assert store.fingerprint("page.e", URL) == BUTTON
    store.close()
    with sqlite3.connect(path) as db:
        assert db.execute("PRAGMA user_version").fetchone() == (2,)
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
    assert memory.store.healing("account.delete", URL, "#delete").status == DOUBTFUL

    healed_again = event(AI, True, healed="#drop-account")
    memory.healing_used(healed_again, None)
    memory.scenario_finished([healed_again])
    assert memory.replayable("account.delete", URL, "#delete").healed_selector == "#drop-account"
    memory.close()
