"""The numbered steps that bring a store's schema and rows up to date, for every backend.

`MIGRATIONS[n]` brings a store from schema version n-1 to n. A step is a sequence of SQL
statements (texts) and Python functions of the connection and the backend's `Dialect`, run in
order inside the one transaction the backend opens for the upgrade. The SQL names the tables
`{fingerprints}` and `{healings}` and its parameters `?`; the dialect puts in the backend's
table names and parameter style.

1. The two tables.
2. Addresses on the site: an address stored with its host and port (`https://shop.example/
   account`) becomes the page's path (`/account`), as keys are made now (addresses.py), so a
   healing learned on one server replays on another. Rows that come to share a key keep the
   most recently used one.
"""

from dataclasses import dataclass

from .addresses import site_address
from .store import FINGERPRINT_COLUMNS, HEALING_COLUMNS, LAST_USED


@dataclass(frozen=True)
class Dialect:
    prefix: str       # of the table names
    parameter: str    # the driver's placeholder

    def sql(self, text: str) -> str:
        return text.format(fingerprints=f"{self.prefix}fingerprints",
                           healings=f"{self.prefix}healings").replace("?", self.parameter)


SQLITE = Dialect("", "?")
POSTGRES = Dialect("tervana_", "%s")


def run(connection, dialect: Dialect, step: int) -> None:
    """Runs one step on the connection, inside the caller's transaction."""
    for statement in MIGRATIONS[step]:
        if callable(statement):
            statement(connection, dialect)
        else:
            connection.execute(dialect.sql(statement))


def _site_addresses(connection, dialect: Dialect) -> None:
    _rekey(connection, dialect, "{fingerprints}", (), "recorded_at")
    _rekey(connection, dialect, "{healings}", ("original_selector",), LAST_USED)


def _rekey(connection, dialect: Dialect, table: str, other_keys: tuple[str, ...], last_used: str) -> None:
    columns = ", ".join(("element", "url") + other_keys)
    rows = connection.execute(dialect.sql(f"SELECT {columns}, {last_used} FROM {table}")).fetchall()
    newest: dict[tuple, tuple] = {}
    for row in rows:
        key = (row[0], site_address(row[1])) + tuple(row[2:-1])
        kept = newest.get(key)
        # The most recently used row wins; on a tie, the one already at its new address.
        if kept is None or (row[-1], row[1] == key[1]) > (kept[-1], kept[1] == key[1]):
            newest[key] = row
    match = " AND ".join(f"{column} = ?" for column in ("element", "url") + other_keys)
    winners = {tuple(row) for row in newest.values()}
    for row in rows:
        if tuple(row) not in winners:
            connection.execute(dialect.sql(f"DELETE FROM {table} WHERE {match}"), tuple(row[:-1]))
    for key, row in newest.items():
        if row[1] != key[1]:
            connection.execute(dialect.sql(f"UPDATE {table} SET url = ? WHERE {match}"),
                               (key[1],) + tuple(row[:-1]))


MIGRATIONS: dict[int, tuple] = {
    1: (f"CREATE TABLE {{fingerprints}} ({FINGERPRINT_COLUMNS})",
        f"CREATE TABLE {{healings}} ({HEALING_COLUMNS})"),
    2: (_site_addresses,),
}
SCHEMA_VERSION = max(MIGRATIONS)
