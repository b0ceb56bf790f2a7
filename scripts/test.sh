#!/usr/bin/env bash
# Runs the test suite (sets the machine up first when needed). The element memory's
# PostgreSQL tests get a throw-away cluster from Debian's pg_virtualenv, installed when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
python=${VENV:-.venv}/bin/python
if [ -z "${TERVANA_TEST_POSTGRES_URL:-}" ] && ! command -v pg_virtualenv >/dev/null 2>&1 \
        && command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ]; then
    echo "==> installing Debian's postgresql for the element-memory tests"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq postgresql >/dev/null
fi
if [ -z "${TERVANA_TEST_POSTGRES_URL:-}" ] && command -v pg_virtualenv >/dev/null 2>&1; then
    # pg_virtualenv exports PG* for the cluster it made; the tests take them as one URL.
    exec pg_virtualenv -o fsync=off sh -c 'TERVANA_TEST_POSTGRES_URL="postgresql://$PGUSER:$PGPASSWORD@$PGHOST:$PGPORT/$PGDATABASE" \
        exec "$0" -X dev -W error -m pytest "$@"' "$python" "$@"
fi
exec "$python" -X dev -W error -m pytest "$@"
