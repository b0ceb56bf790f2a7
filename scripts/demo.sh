#!/usr/bin/env bash
# Runs the demo: a behave run against a small local site whose page objects
# carry an outdated selector, healed on the fly; the report lands in
# examples/demo/reports.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cd examples/demo
exec ../../.venv/bin/python -m behave "$@"
