"""The PostgreSQL memory through an outage, a paused server and a locked table: a warning, no
stall longer than the statement time-out, and every healing written once the server is back."""

import logging
import threading
import time

import pytest

from postgres_server import OwnServer
from tervana_framework.core.element_memory import ElementMemory
from tervana_framework.core.element_memory.postgres_connection import STATEMENT_TIMEOUT_S

PAGE = "https://x.example/"


@pytest.fixture(scope="module")
def server():
    own = OwnServer()
    yield own
    own.resume()


def healings(url) -> list[str]:
    import psycopg
    with psycopg.connect(url) as db:
        return [row[0] for row in db.execute("SELECT element FROM tervana_healings ORDER BY element")]


def save(memory, number):
    memory.store.save_healing(f"page.e{number:02d}", PAGE, "#old", f"#new{number}", None)


def warnings_of(caplog):
    return [r.getMessage() for r in caplog.records if r.levelno >= logging.WARNING]


def test_healings_made_while_the_server_is_down_are_written_once_it_is_back(server, caplog):
    memory = ElementMemory.open(server.url)
    save(memory, 0)
    server.stop()
    try:
        with caplog.at_level(logging.INFO):
            for number in range(1, 4):
                save(memory, number)
            assert memory.active and memory.store.healing("page.e00", PAGE, "#old") is None
    finally:
        server.start()
    time.sleep(1.5)  # past the pause before the next try
    with caplog.at_level(logging.INFO):
        save(memory, 4)
    memory.close()
    assert healings(server.url) == [f"page.e{n:02d}" for n in range(5)]
    (lost,) = warnings_of(caplog)
    assert lost.startswith("Element memory: postgresql://postgres:***@127.0.0.1:")
    assert lost.endswith("; the run goes on, its healings are kept and written once the server answers again")
    assert caplog.records[-1].getMessage() == "Element memory: the PostgreSQL server is back; 4 kept write(s) are made now"
    assert all(server.url.split(":")[2].split("@")[0] not in r.getMessage() for r in caplog.records)


def test_a_paused_server_costs_one_statement_time_out_with_a_warning(server, caplog):
    memory = ElementMemory.open(server.url)
    server.pause()
    try:
        started = time.monotonic()
        with caplog.at_level(logging.WARNING):
            save(memory, 10)
            save(memory, 11)  # does not wait again
        assert time.monotonic() - started < STATEMENT_TIMEOUT_S + 4  # one time-out, not two
        (warning,) = warnings_of(caplog)
        assert "did not answer within 5 s" in warning, warning
    finally:
        server.resume()
    memory.close()  # makes the kept writes
    assert {"page.e10", "page.e11"} <= set(healings(server.url))


def test_a_locked_table_does_not_stall_the_run(server, caplog):
    import psycopg
    memory = ElementMemory.open(server.url)
    save(memory, 20)
    locker = psycopg.connect(server.url)
    locker.execute("LOCK TABLE tervana_healings IN ACCESS EXCLUSIVE MODE")
    releaser = threading.Timer(8, locker.rollback)
    releaser.start()
    try:
        started = time.monotonic()
        with caplog.at_level(logging.WARNING):
            save(memory, 21)
        assert time.monotonic() - started < STATEMENT_TIMEOUT_S + 2.5  # the lock is held for 8 s
        assert warnings_of(caplog)
    finally:
        releaser.join()
        locker.close()
    memory.close()
    assert {"page.e20", "page.e21"} <= set(healings(server.url))
