"""A lock on one page-object file, shared by every process of the machine, that leaves no file.

The lock is taken on the file itself (flock), so nothing is left beside it or in the temporary
folder. A writer replaces the file atomically, which gives it a new inode: a process that was
waiting holds a lock on the old one, so it checks that the inode it locked is still the file's
and otherwise locks again.
"""

import errno
import fcntl
import os
import time
from contextlib import contextmanager
from pathlib import Path

_POLL_S = 0.02


@contextmanager
def locked(path: Path, timeout_s: float):
    """Holds the lock on `path` (an existing file); TimeoutError after `timeout_s`."""
    deadline = time.monotonic() + timeout_s
    while True:
        fd = os.open(path, os.O_RDONLY)
        try:
            _acquire(fd, path, deadline)
            if os.fstat(fd).st_ino == os.stat(path).st_ino:
                break
        except BaseException:
            os.close(fd)
            raise
        os.close(fd)  # replaced while we waited: lock the file that is there now
    try:
        yield
    finally:
        os.close(fd)  # closing releases the lock


def _acquire(fd: int, path: Path, deadline: float) -> None:
    while True:
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return
        except OSError as error:
            if error.errno not in (errno.EAGAIN, errno.EACCES):
                raise
        if time.monotonic() >= deadline:
            raise TimeoutError(f"{path}: another process held it too long")
        time.sleep(_POLL_S)
