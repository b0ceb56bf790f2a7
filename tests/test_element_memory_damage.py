"""A SQLite memory damaged inside, and one whose creation fails: one warning, nothing written."""

import logging
import subprocess
import sys
import textwrap

from behave_runs import PACKAGE_PYTHONPATH
from tervana_framework.core.element_memory import ElementMemory, Fingerprint, SqliteStore


def test_a_damaged_page_inside_the_file_is_found_at_open(tmp_path, caplog):
    path = tmp_path / "healing.sqlite"
    store = SqliteStore.open(path)
    for number in range(400):
        store.save_healing(f"page.e{number}", "https://x.example/", "#old" * 20, f"#new{number}",
                           Fingerprint(tag="button", text="x" * 200))
    store.close()
    data = bytearray(path.read_bytes())
    assert len(data) > 20 * 4096
    data[8 * 4096:9 * 4096] = b"\xa5" * 4096  # one data page in the middle
    path.write_bytes(bytes(data))
    with caplog.at_level(logging.WARNING, logger="tervana_framework"):
        assert ElementMemory.open(path) is None
    (record,) = caplog.records
    assert record.getMessage().startswith(f"Element memory unavailable, the run goes on without it: {path}: "
                                          "the file is damaged (SQLite's integrity check: ")
    assert path.read_bytes() == bytes(data)


FULL_DISK = textwrap.dedent("""
    import resource, signal, sys
    from tervana_framework.core.element_memory import ElementMemory
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))  # every write fails, as on a full disk
    assert ElementMemory.open(sys.argv[1]) is None
""")


def test_a_failed_create_leaves_no_empty_file(tmp_path):
    path = tmp_path / "memory" / "healing.sqlite"
    completed = subprocess.run([sys.executable, "-c", FULL_DISK, str(path)], capture_output=True, text=True,
                               env={"PYTHONPATH": PACKAGE_PYTHONPATH}, timeout=60)
    assert completed.returncode == 0, completed.stderr
    assert "Element memory unavailable, the run goes on without it: " in completed.stderr
    assert list(path.parent.iterdir()) == []
