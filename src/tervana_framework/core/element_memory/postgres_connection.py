"""The PostgreSQL store's connection: time-outs on the client's side, and a memory that outlasts
an outage.

Every statement runs under a deadline (STATEMENT_TIMEOUT_S, kept by the client, since a paused
server or a lost network answers nothing, not even a cancel) and the server is asked to give up
a little earlier itself (a locked table). A statement that cannot reach the server marks the
connection lost: one warning, and from then on reads find nothing and writes are kept in order.
A new connection is tried at the next use after a pause that grows while the server stays away;
once it is back the kept writes are made, in order, then the new ones.
"""

import logging
import threading
import time
from collections import deque

from ..shared.call_deadline import CallTimeout, within

STATEMENT_TIMEOUT_S = 5.0
_SERVER_TIMEOUT_MS = 4000  # the server's own statement and lock time-outs, inside the client's
_FIRST_PAUSE_S, _LONGEST_PAUSE_S = 1.0, 30.0
logger = logging.getLogger(__name__)


class Outage(Exception):
    """The server could not be reached, or did not answer in time."""


def server_options() -> str:
    return f"-c statement_timeout={_SERVER_TIMEOUT_MS} -c lock_timeout={_SERVER_TIMEOUT_MS}"


class Connection:
    """`connect()` makes a psycopg connection; `describe(error)` says what went wrong, masked."""

    def __init__(self, connection, connect, describe, connect_timeout_s: float):
        self._db = connection
        self._connect, self._describe = connect, describe
        self._connect_timeout_s = connect_timeout_s
        self._pending: deque[tuple[str, tuple]] = deque()
        self._pause_s, self._next_try = _FIRST_PAUSE_S, 0.0
        self._lock = threading.RLock()  # one statement at a time, kept writes in order

    @property
    def pending(self) -> int:
        return len(self._pending)

    def read(self, sql: str, values: tuple):
        """The first row, or None (also while the server is away)."""
        with self._lock:
            if not self._usable():
                return None
            try:
                return self._run(lambda db: db.execute(sql, values).fetchone())
            except Outage:
                return None

    def read_all(self, sql: str, values: tuple) -> list:
        """Every row (none while the server is away)."""
        with self._lock:
            if not self._usable():
                return []
            try:
                return self._run(lambda db: db.execute(sql, values).fetchall())
            except Outage:
                return []

    def write_now(self, statements) -> list[int]:
        """Runs the (sql, values) statements in one transaction after the kept writes; how many rows
        each changed. Raises Outage when the server cannot be reached (nothing is kept)."""
        with self._lock:
            if not self._usable(force=True):
                raise Outage
            self._flush()
            if self._pending:
                raise Outage
            return self._run(lambda db: _all_in_transaction(db, statements))

    def write(self, sql: str, values: tuple) -> None:
        """Made now, or kept until the server is back."""
        with self._lock:
            self._pending.append((sql, values))
            if self._usable():
                self._flush()

    def close(self) -> None:
        with self._lock:
            if self._pending and self._usable(force=True):
                self._flush()
            if self._pending:
                logger.warning("Element memory: %d write(s) were never made: the PostgreSQL server did not "
                               "come back before the run ended", len(self._pending))
            db, self._db = self._db, None
            if db is not None:
                db.close()

    def _flush(self) -> None:
        while self._pending and self._db is not None:
            sql, values = self._pending[0]
            try:
                self._run(lambda db: _in_transaction(db, sql, values))
            except Outage:
                return
            except Exception:  # the statement itself is wrong: the caller hears of it, once
                self._pending.popleft()
                raise
            self._pending.popleft()

    def _run(self, work):
        import psycopg
        db = self._db
        try:
            # A statement the deadline gave up on still runs on `db`: only its own thread may
            # close the connection, once the statement has ended (libpq allows no close meanwhile).
            return within(STATEMENT_TIMEOUT_S, lambda: work(db), "PostgreSQL statement",
                          abandoned=lambda _: _close_quietly(db))
        except (psycopg.OperationalError, psycopg.InterfaceError, CallTimeout) as error:
            self._lost(db, error)
            raise Outage from None

    def _usable(self, force: bool = False) -> bool:
        if self._db is not None:
            return True
        if not force and time.monotonic() < self._next_try:
            return False
        import psycopg
        try:
            self._db = within(self._connect_timeout_s + 1, self._connect, "PostgreSQL connect",
                              abandoned=_close_quietly)
        except (psycopg.Error, CallTimeout, ValueError):
            self._pause_s = min(self._pause_s * 2, _LONGEST_PAUSE_S)
            self._next_try = time.monotonic() + self._pause_s
            return False
        logger.info("Element memory: the PostgreSQL server is back; %d kept write(s) are made now",
                       len(self._pending))
        self._pause_s = _FIRST_PAUSE_S
        return True

    def _lost(self, db, error: Exception) -> None:
        timed_out = isinstance(error, CallTimeout)
        if timed_out:
            error = TimeoutError(f"the server did not answer within {STATEMENT_TIMEOUT_S:g} s")
        logger.warning("Element memory: %s; the run goes on, its healings are kept and written once the "
                       "server answers again", self._describe(error))
        self._db = None
        self._next_try = time.monotonic() + self._pause_s
        if not timed_out:  # the statement has ended: nothing runs on it now
            threading.Thread(target=_close_quietly, args=(db,), name="PostgreSQL close", daemon=True).start()


def _in_transaction(db, sql: str, values: tuple) -> None:
    with db.transaction():
        db.execute(sql, values)


def _all_in_transaction(db, statements) -> list[int]:
    with db.transaction():
        return [db.execute(sql, values).rowcount for sql, values in statements]


def _close_quietly(db) -> None:
    if db is None:
        return
    try:
        db.close()
    except Exception:  # already broken: nothing to close cleanly
        pass
