#!/usr/bin/env bash
# Runs the test suite (sets the machine up first when needed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec "${VENV:-.venv}/bin/python" -X dev -W error -m pytest "$@"
