#!/usr/bin/env bash
# Prepares a machine for the demo and the tests: Debian's Chromium, a
# Python 3.12 virtual environment in .venv, and the package built from this
# checkout. Safe to run again; it only does what is missing.
# PYTHON_VERSION and VENV choose another interpreter and environment.
set -euo pipefail
cd "$(dirname "$0")/.."
version=${PYTHON_VERSION:-3.12}
venv=${VENV:-.venv}
# pip shows its progress bars on a terminal and stays quiet in logs (CI, redirected output).
if [ -t 1 ]; then pip_quiet=(); else pip_quiet=(-q); fi

need_root() {
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then sudo "$@"; else
            echo "error: '$*' needs root; run it as root or install sudo" >&2; exit 1
        fi
    else
        "$@"
    fi
}

echo "==> checking for Chromium"
if ! command -v chromium >/dev/null 2>&1 && [ -z "${BROWSER_EXECUTABLE:-}" ]; then
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "error: Chromium is missing and this is not a Debian-like system;" \
             "install Chromium and put it on PATH or set BROWSER_EXECUTABLE" >&2
        exit 1
    fi
    echo "==> updating Debian's package lists"
    need_root apt-get update -qq
    echo "==> installing Debian's chromium"
    need_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq chromium >/dev/null
fi

# Prints a working Python $version: on PATH, under pyenv, or from Debian;
# versions newer than Debian's own come from its unstable and experimental
# packages, unpacked beside this checkout's venvs (scripts/newer-python.sh).
find_python() {
    local candidate
    for candidate in "$(command -v "python$version" || true)" \
                     "$(pyenv prefix "$version" 2>/dev/null || true)/bin/python$version" \
                     "${PYENV_ROOT:-$HOME/.pyenv}"/versions/"$version"*/bin/python"$version"; do
        # pyenv shims exist for versions that are not selected: run it to be sure.
        if [ -n "$candidate" ] && [ -x "$candidate" ] && "$candidate" -c 'import venv' >/dev/null 2>&1; then
            echo "$candidate"; return
        fi
    done
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "error: Python $version not found; install it (or 'pyenv install $version')" >&2; exit 1
    fi
    if [ -z "$(apt-cache policy "python$version" 2>/dev/null | sed -n 's/^ *Candidate: *//p' | grep -v none)" ]; then
        return 1  # not packaged for this release of Debian
    fi
    echo "==> installing Debian's python$version" >&2
    need_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        "python$version" "python$version-venv" "python$version-dev" >/dev/null \
        || { echo "error: Python $version could not be installed; install it (or 'pyenv install $version')" >&2; exit 1; }
    command -v "python$version"
}

if [ ! -x "$venv/bin/python" ]; then
    echo "==> looking for Python $version"
    if python=$(find_python); then
        echo "==> creating $venv with $python"
        "$python" -m venv "$venv"
    else
        echo "==> Python $version from Debian's unstable packages, into $venv"
        bash scripts/newer-python.sh "$version" "$venv" >/dev/null \
            || { echo "error: Python $version not found; install it (or 'pyenv install $version')" >&2; exit 1; }
    fi
fi

stamp=$venv/.tervana-installed
if [ ! -f "$stamp" ] || [ -n "$(find pyproject.toml CMakeLists.txt src -newer "$stamp" -print -quit)" ]; then
    echo "==> upgrading pip in $venv"
    "$venv/bin/python" -m pip install "${pip_quiet[@]}" --upgrade pip
    echo "==> building tervana_framework (C++ extensions) and installing it with its dependencies and the AI clients"
    "$venv/bin/python" -m pip install "${pip_quiet[@]}" -e '.[test,all]'
    touch "$stamp"
else
    echo "==> tervana_framework in $venv is up to date"
fi
