"""The element memory in a PostgreSQL database, shared by many runners at once.

The same tables and columns as the SQLite file, prefixed `tervana_` since the database may hold
other things. Every write is one statement in its own transaction: fingerprints and healings
are upserts (`ON CONFLICT ... DO UPDATE`), a replay is `replay_count + 1` under the row's lock,
so concurrent runners never lose a healing nor a replay. The schema version lives in
`tervana_schema`; the steps of migrations.py bring it up to date under a transaction advisory
lock, so runners starting together upgrade it once. psycopg 3 is an optional extra
(`pip install 'tervana-framework[postgres]'`), imported only when such a store is opened.

The address's password never leaves this module: errors name the address with it masked.
Statements have client-side time-outs, and an outage mid-run keeps the writes until the server
is back (postgres_connection).
"""

from ..shared.masking import masked_text, masked_url, url_secrets
from . import migrations
from .postgres_connection import Connection, Outage, server_options
from .store import (ACTIVE, HEALING_FIELDS, LAST_USED, MemoryStore, StoreError, fingerprint_from_json,
                    fingerprint_to_json, listed_fingerprint, listed_healing, now, stored_healing)

CONNECT_TIMEOUT_S = 5
_MIGRATION_LOCK = 0x7465727661  # any constant shared by every runner of this framework


class PostgresStore(MemoryStore):
    def __init__(self, connection, url: str):
        self._url = url
        self.location = masked_url(url)
        self._db = Connection(connection, lambda: _connect(url), lambda error: _describe(url, error),
                              CONNECT_TIMEOUT_S)

    @classmethod
    def open(cls, url: str) -> "PostgresStore":
        url = str(url).strip()
        try:
            import psycopg
        except ImportError as error:
            raise StoreError(f"{masked_url(url)}: a PostgreSQL store needs psycopg 3 "
                             f"(pip install 'tervana-framework[postgres]')") from error
        connection = None
        try:
            connection = _connect(url)
            migrate(connection)
        except (psycopg.Error, ValueError, StoreError) as error:
            if connection is not None:
                connection.close()
            raise StoreError(_describe(url, error)) from None
        return cls(connection, url)

    def fingerprint(self, element, url):
        row = self._read("SELECT data FROM tervana_fingerprints WHERE element = %s AND url = %s",
                         element, url)
        return fingerprint_from_json(row[0]) if row else None

    def save_fingerprint(self, element, url, fingerprint):
        self._write("INSERT INTO tervana_fingerprints VALUES (%s, %s, %s, %s)"
                    " ON CONFLICT (element, url) DO UPDATE"
                    " SET data = EXCLUDED.data, recorded_at = EXCLUDED.recorded_at",
                    element, url, fingerprint_to_json(fingerprint), now())

    def healing(self, element, url, original_selector):
        row = self._read(f"SELECT {HEALING_FIELDS} FROM tervana_healings"
                         " WHERE element = %s AND url = %s AND original_selector = %s",
                         element, url, original_selector)
        return stored_healing(element, url, original_selector, row)

    def save_healing(self, element, url, original_selector, healed_selector, fingerprint, status=ACTIVE):
        data = fingerprint_to_json(fingerprint)
        self._write("INSERT INTO tervana_healings VALUES (%s, %s, %s, %s, %s, %s, %s, 0, '')"
                    " ON CONFLICT (element, url, original_selector) DO UPDATE"
                    " SET healed_selector = EXCLUDED.healed_selector, fingerprint = EXCLUDED.fingerprint,"
                    " status = EXCLUDED.status, healed_at = EXCLUDED.healed_at,"
                    " replay_count = 0, last_replayed_at = ''",
                    element, url, original_selector, healed_selector, data, status, now())

    def set_status(self, element, url, original_selector, status):
        self._write("UPDATE tervana_healings SET status = %s"
                    " WHERE element = %s AND url = %s AND original_selector = %s",
                    status, element, url, original_selector)

    def count_replay(self, element, url, original_selector):
        self._write("UPDATE tervana_healings SET replay_count = replay_count + 1, last_replayed_at = %s"
                    " WHERE element = %s AND url = %s AND original_selector = %s",
                    now(), element, url, original_selector)

    def healings(self):
        rows = self._read_all(f"SELECT element, url, original_selector, {HEALING_FIELDS} FROM tervana_healings"
                              " ORDER BY element, url, original_selector")
        return [listed_healing(row) for row in rows]

    def fingerprints(self):
        rows = self._read_all("SELECT element, url, data, recorded_at FROM tervana_fingerprints"
                              " ORDER BY element, url")
        return [listed_fingerprint(row) for row in rows]

    def forget(self, element, url=None):
        where, values = ("element = %s", (element,)) if url is None \
            else ("element = %s AND url = %s", (element, url))
        healings, _ = self._write_together((f"DELETE FROM tervana_healings WHERE {where}", values),
                                           (f"DELETE FROM tervana_fingerprints WHERE {where}", values))
        return healings

    def prune(self, before):
        return tuple(self._write_together((f"DELETE FROM tervana_healings WHERE {LAST_USED} < %s", (before,)),
                                          ("DELETE FROM tervana_fingerprints WHERE recorded_at < %s", (before,))))

    def close(self):
        self._db.close()

    def _read(self, sql, *values):
        import psycopg
        try:
            return self._db.read(sql, values)
        except psycopg.Error as error:
            raise StoreError(_describe(self._url, error)) from None

    def _read_all(self, sql, *values):
        import psycopg
        try:
            return self._db.read_all(sql, values)
        except psycopg.Error as error:
            raise StoreError(_describe(self._url, error)) from None

    def _write(self, sql, *values):
        """Made now, or kept in order while the server is away."""
        import psycopg
        try:
            self._db.write(sql, values)
        except psycopg.Error as error:
            raise StoreError(_describe(self._url, error)) from None

    def _write_together(self, *statements) -> list[int]:
        """Runs the (sql, values) statements in one transaction, now; how many rows each changed."""
        import psycopg
        try:
            return self._db.write_now(statements)
        except Outage:
            raise StoreError(f"{self.location}: the server did not answer") from None
        except psycopg.Error as error:
            raise StoreError(_describe(self._url, error)) from None


def _connect(url: str):
    import psycopg
    return psycopg.connect(url, autocommit=True, connect_timeout=CONNECT_TIMEOUT_S, options=server_options())


def migrate(connection) -> None:
    """Brings the database to the current schema version; refuses one from a newer version."""
    with connection.transaction():
        connection.execute("SELECT pg_advisory_xact_lock(%s)", (_MIGRATION_LOCK,))
        connection.execute("CREATE TABLE IF NOT EXISTS tervana_schema (version INTEGER NOT NULL)")
        row = connection.execute("SELECT max(version) FROM tervana_schema").fetchone()
        version = row[0] or 0
        if version > migrations.SCHEMA_VERSION:
            raise StoreError(f"written by a newer version of the framework (schema {version}, "
                             f"this one knows up to {migrations.SCHEMA_VERSION}); left untouched")
        for step in range(version + 1, migrations.SCHEMA_VERSION + 1):
            migrations.run(connection, migrations.POSTGRES, step)
            connection.execute("DELETE FROM tervana_schema")
            connection.execute("INSERT INTO tervana_schema VALUES (%s)", (step,))


def _describe(url: str, error: Exception) -> str:
    # The driver may quote the password as written or decoded (a connection string it cannot parse).
    text = masked_text(" ".join(str(error).split()), url_secrets(url))
    return f"{masked_url(url)}: {text}"
