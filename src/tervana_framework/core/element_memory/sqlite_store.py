"""The element memory in one SQLite file, shared safely by several processes.

WAL journal (readers never wait for the writer), a busy time-out instead of immediate "database
is locked" errors, and every write in its own `BEGIN IMMEDIATE` transaction. The schema
version lives in `PRAGMA user_version`; the steps of migrations.py bring it up to date inside
one transaction, so two processes opening an old file at once upgrade it once. A file written
by a newer version, one that is not an SQLite database, or one that fails SQLite's quick
integrity check at open, is left untouched; a file this open created is removed again when
the open fails (a full disk, say), so no empty file is left behind.
"""

import sqlite3
from contextlib import contextmanager, suppress
from pathlib import Path

from . import migrations
from .store import (ACTIVE, HEALING_FIELDS, LAST_USED, MemoryStore, StoreError, fingerprint_from_json,
                    fingerprint_to_json, listed_fingerprint, listed_healing, now, stored_healing)

BUSY_TIMEOUT_S = 10.0


class SqliteStore(MemoryStore):
    def __init__(self, connection: sqlite3.Connection, path: Path):
        self._db = connection
        self.path = path

    @classmethod
    def open(cls, path: str | Path) -> "SqliteStore":
        path = Path(path)
        connection = None
        created = not path.exists()
        try:
            path.parent.mkdir(parents=True, exist_ok=True)
            connection = sqlite3.connect(path, timeout=BUSY_TIMEOUT_S, isolation_level=None)
            _refuse_newer(_version(connection))  # before anything writes to the file
            if not created:
                _refuse_damaged(connection)
            connection.execute("PRAGMA journal_mode=WAL")
            connection.execute("PRAGMA synchronous=NORMAL")
            migrate(connection)
        except (sqlite3.Error, OSError, StoreError) as error:
            if connection is not None:
                connection.close()
            if created:
                _remove_new_file(path)
            raise StoreError(f"{path}: {error}") from error
        return cls(connection, path)

    def fingerprint(self, element, url):
        row = self._read("SELECT data FROM fingerprints WHERE element = ? AND url = ?", element, url)
        return fingerprint_from_json(row[0]) if row else None

    def save_fingerprint(self, element, url, fingerprint):
        self._write("INSERT OR REPLACE INTO fingerprints VALUES (?, ?, ?, ?)",
                    element, url, fingerprint_to_json(fingerprint), now())

    def healing(self, element, url, original_selector):
        row = self._read(f"SELECT {HEALING_FIELDS} FROM healings"
                         " WHERE element = ? AND url = ? AND original_selector = ?",
                         element, url, original_selector)
        return stored_healing(element, url, original_selector, row)

    def save_healing(self, element, url, original_selector, healed_selector, fingerprint, status=ACTIVE):
        data = fingerprint_to_json(fingerprint)
        self._write("INSERT OR REPLACE INTO healings VALUES (?, ?, ?, ?, ?, ?, ?, 0, '')",
                    element, url, original_selector, healed_selector, data, status, now())

    def set_status(self, element, url, original_selector, status):
        self._write("UPDATE healings SET status = ? WHERE element = ? AND url = ? AND original_selector = ?",
                    status, element, url, original_selector)

    def count_replay(self, element, url, original_selector):
        self._write("UPDATE healings SET replay_count = replay_count + 1, last_replayed_at = ?"
                    " WHERE element = ? AND url = ? AND original_selector = ?",
                    now(), element, url, original_selector)

    def healings(self):
        rows = self._read_all(f"SELECT element, url, original_selector, {HEALING_FIELDS} FROM healings"
                              " ORDER BY element, url, original_selector")
        return [listed_healing(row) for row in rows]

    def fingerprints(self):
        rows = self._read_all("SELECT element, url, data, recorded_at FROM fingerprints ORDER BY element, url")
        return [listed_fingerprint(row) for row in rows]

    def forget(self, element, url=None):
        where, values = ("element = ?", (element,)) if url is None else ("element = ? AND url = ?", (element, url))
        healings, _ = self._write_together((f"DELETE FROM healings WHERE {where}", values),
                                           (f"DELETE FROM fingerprints WHERE {where}", values))
        return healings

    def prune(self, before):
        return tuple(self._write_together((f"DELETE FROM healings WHERE {LAST_USED} < ?", (before,)),
                                          ("DELETE FROM fingerprints WHERE recorded_at < ?", (before,))))

    def close(self):
        self._db.close()

    def _read(self, sql, *values):
        try:
            return self._db.execute(sql, values).fetchone()
        except sqlite3.Error as error:
            raise StoreError(f"{self.path}: {error}") from error

    def _read_all(self, sql, *values):
        try:
            return self._db.execute(sql, values).fetchall()
        except sqlite3.Error as error:
            raise StoreError(f"{self.path}: {error}") from error

    def _write(self, sql, *values):
        self._write_together((sql, values))

    def _write_together(self, *statements) -> list[int]:
        """Runs the (sql, values) statements in one transaction; how many rows each changed."""
        try:
            with transaction(self._db):
                return [self._db.execute(sql, values).rowcount for sql, values in statements]
        except sqlite3.Error as error:
            raise StoreError(f"{self.path}: {error}") from error


def migrate(connection: sqlite3.Connection) -> None:
    """Brings the file to the current schema version; refuses a file from a newer version."""
    if _version(connection) == migrations.SCHEMA_VERSION:
        return
    with transaction(connection):
        version = _version(connection)  # again, now that this process holds the write lock
        _refuse_newer(version)
        for step in range(version + 1, migrations.SCHEMA_VERSION + 1):
            migrations.run(connection, migrations.SQLITE, step)
            connection.execute(f"PRAGMA user_version = {int(step)}")


@contextmanager
def transaction(connection: sqlite3.Connection):
    connection.execute("BEGIN IMMEDIATE")
    try:
        yield
    except BaseException:
        with suppress(sqlite3.Error):  # a failed statement may have ended the transaction already
            connection.execute("ROLLBACK")
        raise
    connection.execute("COMMIT")


def _refuse_newer(version: int) -> None:
    if version > migrations.SCHEMA_VERSION:
        raise StoreError(f"written by a newer version of the framework (schema {version}, "
                         f"this one knows up to {migrations.SCHEMA_VERSION}); left untouched")


def _refuse_damaged(connection) -> None:
    """SQLite's quick check (every page, no index cross-check): a damaged file is not written."""
    try:
        problems = [row[0] for row in connection.execute("PRAGMA quick_check(3)")]
    except sqlite3.DatabaseError as error:  # too damaged for the check to read it
        problems = [str(error)]
    if problems != ["ok"]:
        raise StoreError(f"the file is damaged (SQLite's integrity check: {'; '.join(problems)}); "
                         "left untouched: move it away to start a new memory")


def _remove_new_file(path: Path) -> None:
    for leftover in (path, path.with_name(path.name + "-wal"), path.with_name(path.name + "-shm")):
        with suppress(FileNotFoundError):
            leftover.unlink()


def _version(connection) -> int:
    return connection.execute("PRAGMA user_version").fetchone()[0]
