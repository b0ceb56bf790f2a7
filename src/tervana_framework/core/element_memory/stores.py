"""Which backend a store location names: a `postgresql://` (or `postgres://`) URL is a
PostgreSQL database, anything else the path of a SQLite file."""

from ..shared.settings import is_postgres_url
from .postgres_store import PostgresStore
from .sqlite_store import SqliteStore
from .store import MemoryStore


def open_store(location) -> MemoryStore:
    """Opens the store; raises StoreError when it cannot be used."""
    if is_postgres_url(str(location)):
        return PostgresStore.open(str(location))
    return SqliteStore.open(location)
