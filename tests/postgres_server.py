"""A PostgreSQL server for the store tests: the one named by TERVANA_TEST_POSTGRES_URL, which
scripts/test.sh points at a throw-away cluster (Debian's pg_virtualenv). Each call of
`fresh_database()` gives the URL of a new, empty database on it."""

import os
import uuid
from urllib.parse import urlsplit, urlunsplit

import pytest

SERVER_URL = os.environ.get("TERVANA_TEST_POSTGRES_URL", "")


def fresh_database() -> str:
    if not SERVER_URL:
        pytest.skip("no PostgreSQL server for the tests (TERVANA_TEST_POSTGRES_URL is unset)")
    psycopg = pytest.importorskip("psycopg")
    name = f"tervana_test_{uuid.uuid4().hex[:12]}"
    with psycopg.connect(SERVER_URL, autocommit=True) as admin:
        admin.execute(f'CREATE DATABASE "{name}"')
    return urlunsplit(urlsplit(SERVER_URL)._replace(path=f"/{name}"))
