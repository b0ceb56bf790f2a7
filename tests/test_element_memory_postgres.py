"""The element memory on PostgreSQL, as many runners share it: concurrent writers, a server
that cannot be reached, a database from a newer version, and a password that never shows."""

import logging
import subprocess
import sys
import textwrap

import pytest

from tervana_framework.core.element_memory import ElementMemory, PostgresStore, migrations

from behave_runs import PACKAGE_PYTHONPATH
from postgres_server import fresh_database

RUNNER = textwrap.dedent("""
    import sys
    from tervana_framework.core.element_memory import Fingerprint, PostgresStore
    url, worker, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    store = PostgresStore.open(url)
    for i in range(rounds):
        key = (f"page.e{worker}_{i}", "https://x.example/", "#old")
        store.save_fingerprint(key[0], key[1], Fingerprint(tag="button", text=str(i)))
        store.save_healing(*key, f"#new{i}", None)
        store.save_healing("page.shared", "https://x.example/", f"#from{worker}", "#new", None)
        store.count_replay("page.shared", "https://x.example/", "#old")
    store.close()
""")


def test_eight_runners_healing_and_replaying_at_once_lose_nothing():
    url = fresh_database()
    setup = PostgresStore.open(url)
    setup.save_healing("page.shared", "https://x.example/", "#old", "#new", None)
    setup.close()
    workers, rounds = 8, 30
    processes = [subprocess.Popen([sys.executable, "-c", RUNNER, url, str(w), str(rounds)],
                                  env={"PYTHONPATH": PACKAGE_PYTHONPATH}) for w in range(workers)]
    assert [p.wait(timeout=120) for p in processes] == [0] * workers
    import psycopg
    with psycopg.connect(url) as db:
        count = lambda sql: db.execute(sql).fetchone()[0]  # noqa: E731
        assert count("SELECT count(*) FROM tervana_fingerprints") == workers * rounds
        assert count("SELECT count(*) FROM tervana_healings") == workers * rounds + 1 + workers
        assert count("SELECT replay_count FROM tervana_healings"
                     " WHERE element = 'page.shared' AND original_selector = '#old'") == workers * rounds


def test_runners_opening_a_new_database_together_create_the_schema_once():
    url = fresh_database()
    opener = "import sys; from tervana_framework.core.element_memory import PostgresStore; " \
             "PostgresStore.open(sys.argv[1]).close()"
    processes = [subprocess.Popen([sys.executable, "-c", opener, url], env={"PYTHONPATH": PACKAGE_PYTHONPATH})
                 for _ in range(8)]
    assert [p.wait(timeout=120) for p in processes] == [0] * 8
    import psycopg
    with psycopg.connect(url) as db:
        assert db.execute("SELECT version FROM tervana_schema").fetchall() == [(migrations.SCHEMA_VERSION,)]


@pytest.mark.parametrize("url, password", [
    ("postgresql://tester:s3cret-pw@127.0.0.1:1/healing", "s3cret-pw"),      # nothing listens there
    ("postgresql://tester:s3cret-pw@127.0.0.1:99999/healing", "s3cret-pw"),  # not a port at all
    ("postgresql://tester:s3cret%zz@127.0.0.1:1/healing", "s3cret"),         # the driver quotes the bad escape
    ("postgresql://tester:s3c@ret-pw@127.0.0.1:1/healing", "ret-pw"),        # the driver's host: 'ret-pw@127.0.0.1'
])
def test_an_unreachable_server_warns_once_without_the_password(url, password, caplog):
    with caplog.at_level(logging.DEBUG):
        assert ElementMemory.open(url) is None
    warnings = [r for r in caplog.records if r.levelno >= logging.WARNING]
    assert len(warnings) == 1
    message = warnings[0].getMessage()
    assert message.startswith("Element memory unavailable, the run goes on without it: "
                              "postgresql://tester:***@127.0.0.1:")
    assert all(password not in record.getMessage() for record in caplog.records)


def test_a_wrong_password_is_reported_without_it(caplog):
    url = fresh_database()
    parts = url.split("@", 1)
    wrong = parts[0].rsplit(":", 1)[0] + ":not-the-password@" + parts[1]
    with caplog.at_level(logging.DEBUG):
        assert ElementMemory.open(wrong) is None
    (warning,) = [r for r in caplog.records if r.levelno >= logging.WARNING]
    assert "password authentication failed" in warning.getMessage()
    assert all("not-the-password" not in record.getMessage() for record in caplog.records)


def test_a_database_from_a_newer_version_is_left_untouched(caplog):
    url = fresh_database()
    import psycopg
    with psycopg.connect(url, autocommit=True) as db:
        db.execute("CREATE TABLE tervana_schema (version INTEGER NOT NULL)")
        db.execute("INSERT INTO tervana_schema VALUES (99)")
    with caplog.at_level(logging.WARNING, logger="tervana_framework"):
        assert ElementMemory.open(url) is None
    assert "written by a newer version" in caplog.records[0].getMessage()
    with psycopg.connect(url) as db:
        assert db.execute("SELECT version FROM tervana_schema").fetchall() == [(99,)]
        assert db.execute("SELECT to_regclass('tervana_healings')").fetchone() == (None,)
