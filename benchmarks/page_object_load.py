"""What loading the largest page object a run accepts costs, with libyaml's loader (what a run
uses when PyYAML has it) and with PyYAML's pure-Python loader (a script, not a test; pin it):

    taskset -c 2 .venv/bin/python benchmarks/page_object_load.py [ROUNDS]

The file holds just under MAX_BYTES of elements. The two loaders are timed in interleaved
rounds on the thread's CPU clock; the peak of Python allocations is taken in a pass of its own
(tracemalloc slows what it watches). A file over the limit is refused from its size alone.
"""

import sys
import tempfile
import time
import tracemalloc
from pathlib import Path

from tervana_framework.core.healing import page_object_files
from tervana_framework.core.healing.page_objects import PageObjectError, PageObjects

from spread import spread

LOADERS = {"libyaml": page_object_files._FastLoader, "pure Python": page_object_files._PlainLoader}


def largest_page_object(folder: Path) -> Path:
    line = "  element_{:06d}: \"form#checkout > div.row:nth-child(2) input[name='field_{:06d}']\"\n"
    count = (page_object_files.MAX_BYTES - 100) // len(line.format(0, 0))
    path = folder / "pages" / "checkout.yaml"
    path.parent.mkdir()
    path.write_text("page: checkout\nurl: /checkout\nelements:\n" + "".join(line.format(n, n) for n in range(count)),
                    encoding="utf-8")
    return path


def load_with(loader, folder: Path) -> int:
    page_object_files._FastLoader = loader
    return len(PageObjects.load(folder / "pages").page("checkout").elements)


def cpu_ms(work) -> float:
    started = time.thread_time_ns()
    work()
    return (time.thread_time_ns() - started) / 1e6


def peak_mb(work) -> float:
    tracemalloc.start()
    work()
    peak = tracemalloc.get_traced_memory()[1]
    tracemalloc.stop()
    return peak / 2**20


def main(rounds: int) -> None:
    with tempfile.TemporaryDirectory() as temporary:
        folder = Path(temporary)
        path = largest_page_object(folder)
        elements = load_with(LOADERS["libyaml"], folder)
        print(f"{path.stat().st_size:,} bytes, {elements:,} elements, {rounds} interleaved rounds")
        times = {name: [] for name in LOADERS}
        for _ in range(rounds):
            for name, loader in LOADERS.items():
                times[name].append(cpu_ms(lambda: load_with(loader, folder)))
        for name, loader in LOADERS.items():
            print(f"{name:12s} {spread(times[name], 'ms')}  peak {peak_mb(lambda: load_with(loader, folder)):.0f} MB")
        ratios = [slow / fast for fast, slow in zip(times["libyaml"], times["pure Python"])]
        print(f"pure Python / libyaml: {spread(ratios, 'x', 2)}")
        path.write_bytes(path.read_bytes() * 13)  # about 50 MB
        refused = []
        for _ in range(rounds):
            refused.append(cpu_ms(lambda: _refused(folder)))
        print(f"a {path.stat().st_size / 2**20:.0f} MB file refused: {spread(refused, 'ms', 3)}")


def _refused(folder: Path) -> None:
    try:
        PageObjects.load(folder / "pages")
    except PageObjectError:
        return
    raise AssertionError("an oversized page object was loaded")


if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 7)
