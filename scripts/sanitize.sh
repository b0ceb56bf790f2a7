#!/usr/bin/env bash
# Runs the test suite (browser and behave runs included) against the modules
# built with AddressSanitizer and UndefinedBehaviorSanitizer, in their own
# environment (.venv-asan; SANITIZE_VENV chooses another). Arguments go to
# pytest. Fails when the suite fails or when a sanitizer wrote a report;
# the reports are printed and kept in $SANITIZE_VENV/reports.
set -euo pipefail
cd "$(dirname "$0")/.."
venv=${SANITIZE_VENV:-.venv-asan}

runtime=$("${CXX:-c++}" -print-file-name=libasan.so)
if [ ! -e "$runtime" ]; then
    echo "error: the compiler has no AddressSanitizer runtime (libasan)" >&2
    exit 1
fi
runtime=$(readlink -f "$runtime")

# The build folder lies outside the checkout, apart from the normal build's.
export SKBUILD_CMAKE_DEFINE="TERVANA_SANITIZE=ON"
export SKBUILD_BUILD_DIR="${TMPDIR:-/tmp}/tervana-sanitize-$(id -u)-$(pwd | cksum | cut -d' ' -f1)"
VENV=$venv bash scripts/setup.sh

# Found without importing them: they load only after the runtime.
for module in $("$venv/bin/python" -c '
import importlib.util as u
print(*(u.find_spec(m).origin for m in ("tervana_framework.core.selfmend", "tervana_framework.stephook")))'); do
    if ! grep -q __asan_init "$module"; then
        echo "error: $module is not built with the sanitizers" >&2
        exit 1
    fi
done

reports=$(pwd)/$venv/reports
rm -rf "$reports"
mkdir -p "$reports"

# The interpreter is not instrumented: the sanitizer runtime must be loaded
# before it. This wrapper does that and is what sys.executable names, so the
# Python processes the tests start (behave runs) get the runtime too.
python=$(pwd)/$venv/bin/python-sanitized
cat >"$python" <<EOF
#!$(command -v bash)
# Written by scripts/sanitize.sh: this environment's Python with the
# AddressSanitizer runtime loaded first, for the sanitized modules. Only
# shell built-ins: a test may start it with no PATH.
case ":\${LD_PRELOAD:-}:" in
    *":$runtime:"*) ;;
    *) export LD_PRELOAD="$runtime\${LD_PRELOAD:+:\$LD_PRELOAD}" ;;
esac
export TERVANA_SANITIZER_RUNTIME="$runtime"
export ASAN_OPTIONS="\${ASAN_OPTIONS:-detect_leaks=0:log_path=$reports/asan}"
export UBSAN_OPTIONS="\${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan}"
export PYTHONMALLOC=malloc_debug
exec -a "\$0" "\${0%/*}/python" "\$@"
EOF
chmod +x "$python"

# ...and this takes it off LD_PRELOAD again once Python runs, so the programs
# Python starts (Chromium, Playwright's driver) run without it: they hang
# with it. Python processes get it back through the wrapper.
site=$("$venv/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')
cat >"$site/sitecustomize.py" <<'EOF'
"""Written by scripts/sanitize.sh: the sanitizer runtime stays loaded in
this process, but the programs it starts do not inherit it."""
import os

_runtime = os.environ.get("TERVANA_SANITIZER_RUNTIME")
if _runtime and "LD_PRELOAD" in os.environ:
    _kept = [entry for entry in os.environ["LD_PRELOAD"].split(":") if entry and entry != _runtime]
    if _kept:
        os.environ["LD_PRELOAD"] = ":".join(_kept)
    else:
        del os.environ["LD_PRELOAD"]
EOF

status=0
VENV=$venv PYTHON=$python bash scripts/test.sh "$@" || status=$?

if [ -n "$(ls -A "$reports")" ]; then
    echo "==> the sanitizers reported faults:" >&2
    for report in "$reports"/*; do
        echo "--- $report" >&2
        cat "$report" >&2
    done
    exit 1
fi
exit "$status"
