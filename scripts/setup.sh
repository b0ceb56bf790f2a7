#!/usr/bin/env bash
# Prepares a machine for the demo and the tests: Debian's Chromium, a
# Python 3.12 virtual environment in .venv, and the package built from this
# checkout. Safe to run again; it only does what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

need_root() {
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then sudo "$@"; else
            echo "error: '$*' needs root; run it as root or install sudo" >&2; exit 1
        fi
    else
        "$@"
    fi
}

if ! command -v chromium >/dev/null 2>&1 && [ -z "${BROWSER_EXECUTABLE:-}" ]; then
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "error: Chromium is missing and this is not a Debian-like system;" \
             "install Chromium and put it on PATH or set BROWSER_EXECUTABLE" >&2
        exit 1
    fi
    echo "==> installing Debian's chromium"
    need_root apt-get update -qq
    need_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq chromium >/dev/null
fi

# Prints a working Python 3.12: on PATH, under pyenv, or from Debian.
find_python() {
    local candidate
    for candidate in "$(command -v python3.12 || true)" \
                     "$(pyenv prefix 3.12 2>/dev/null || true)/bin/python3.12" \
                     "${PYENV_ROOT:-$HOME/.pyenv}"/versions/3.12*/bin/python3.12; do
        # pyenv shims exist for versions that are not selected: run it to be sure.
        if [ -n "$candidate" ] && [ -x "$candidate" ] && "$candidate" -c 'import venv' >/dev/null 2>&1; then
            echo "$candidate"; return
        fi
    done
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "error: Python 3.12 not found; install it (or 'pyenv install 3.12')" >&2; exit 1
    fi
    echo "==> installing Debian's python3.12" >&2
    need_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3.12 python3.12-venv python3.12-dev >/dev/null
    command -v python3.12
}

if [ ! -x .venv/bin/python ]; then
    python=$(find_python)
    echo "==> creating .venv with $python"
    "$python" -m venv .venv
fi

stamp=.venv/.tervana-installed
if [ ! -f "$stamp" ] || [ -n "$(find pyproject.toml CMakeLists.txt src -newer "$stamp" -print -quit)" ]; then
    echo "==> installing tervana_framework and its dependencies"
    .venv/bin/python -m pip install -q --upgrade pip
    .venv/bin/python -m pip install -q -e '.[test]'
    touch "$stamp"
fi
