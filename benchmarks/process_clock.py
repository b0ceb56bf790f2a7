"""CPU time for benchmarks whose work is split between this process and the processes it
started (the Playwright driver, Chromium and its renderers, a behave run):

- `tree_ns()`: the CPU time so far of every live thread of every process below this one,
  read from /proc (schedstat: nanoseconds, not clock ticks);
- `measure(work)`: wall clock, and that with the calling thread's CPU clock
  (`time.thread_time_ns`), around a piece of work: the CPU the work cost in the whole tree,
  wherever it ran. Waiting costs nothing, so other users of the machine barely move it.

Linux only. A process that ends between two readings takes its time with it: use this around
work that keeps its processes (a browser kept open), and `resource.getrusage(RUSAGE_CHILDREN)`
around processes that end.
"""

import os
import time
from pathlib import Path

_PROC = Path("/proc")


def _children(pid: int) -> list[int]:
    found = []
    for listing in _PROC.glob(f"{pid}/task/*/children"):
        try:
            found.extend(int(child) for child in listing.read_text().split())
        except (OSError, ValueError):  # ended meanwhile
            continue
    return found


def descendants(root: int | None = None) -> list[int]:
    """The processes below `root` (this process when None)."""
    found, waiting = [], _children(os.getpid() if root is None else root)
    while waiting:
        pid = waiting.pop()
        found.append(pid)
        waiting.extend(_children(pid))
    return found


def threads_ns(pid: int) -> dict[int, int]:
    """The CPU time so far of each live thread of the process."""
    found = {}
    for schedstat in _PROC.glob(f"{pid}/task/*/schedstat"):
        try:
            found[int(schedstat.parent.name)] = int(schedstat.read_text().split()[0])
        except (OSError, ValueError, IndexError):  # a thread that ended meanwhile
            continue
    return found


def tree_ns() -> dict[int, int]:
    """The CPU time so far of each live thread of the processes below this one."""
    return {tid: ns for pid in descendants() for tid, ns in threads_ns(pid).items()}


def measure(work) -> tuple[float, float]:
    """(wall ms, CPU ms) of `work`: the CPU time it cost this thread and the processes below this
    process; a thread started meanwhile counts whole, one that ended meanwhile not at all."""
    before = tree_ns()
    own, start = time.thread_time_ns(), time.perf_counter_ns()
    work()
    wall, own = time.perf_counter_ns() - start, time.thread_time_ns() - own
    after = tree_ns()
    return wall / 1e6, (own + sum(ns - before.get(tid, 0) for tid, ns in after.items())) / 1e6
