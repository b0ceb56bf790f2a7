#!/usr/bin/env bash
# Runs the test suite (sets the machine up first when needed). The element memory's
# PostgreSQL tests start a throw-away server from Debian's postgresql, installed when missing.
# PYTHON names another interpreter to run them with (scripts/sanitize.sh does).
# The tests run in parallel, TEST_WORKERS processes (pytest-xdist; default: one per
# core, 0 runs them in this process). `--prepare` only sets the machine up.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ -z "${TERVANA_TEST_POSTGRES_URL:-}" ] && ! ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1 \
        && command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ]; then
    echo "==> installing Debian's postgresql for the element-memory tests"
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq postgresql >/dev/null
fi
if [ "${1:-}" = --prepare ]; then
    exit 0
fi
exec "${PYTHON:-${VENV:-.venv}/bin/python}" -X dev -W error -m pytest -n "${TEST_WORKERS:-auto}" "$@"
