"""No public call of either module leaks, on its success and its error paths:
after a warm-up batch, two equal batches of the call (see
fault_injection/leaks.py) leave the reference counts of the call's objects
and of their types as they were, and the second batch grows the memory
traced by tracemalloc by no more than the harness's own few bytes (a cache
that fills up grows only the first; a leaked object per call, 16 bytes at
the least, grows both)."""
import json
import subprocess
import sys
from pathlib import Path

import pytest

from fault_injection.calls import CALLS

LEAKS = Path(__file__).resolve().parent / "fault_injection" / "leaks.py"
BATCH = 200


@pytest.fixture(scope="module")
def measured(tmp_path_factory):
    run = subprocess.run([sys.executable, str(LEAKS), str(BATCH), str(tmp_path_factory.mktemp("leaks"))],
                         capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stderr[-3000:]
    return json.loads(run.stdout.splitlines()[-1])


@pytest.mark.parametrize("name", CALLS)
def test_second_batch_keeps_nothing(measured, name):
    result = measured[name]
    assert result["moved"] == [], "reference counts of the call's objects changed"
    assert {kind: growth for kind, growth in result["type_growth"].items() if growth[1]} == {}, \
        "instances of these types were left over (their reference counts over the two batches)"
    first, second = result["growth"]
    assert second < BATCH * 4, f"traced memory grew by {first} and then {second} bytes"
