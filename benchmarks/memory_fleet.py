"""A CI fleet on one element memory (a script, not a test):

    .venv/bin/python benchmarks/memory_fleet.py [--processes 64] [--operations 100]

64 runner processes start at the same instant against one PostgreSQL database and, in a second
round, against one SQLite file; each makes 100 operations through the store interface the
runs use, alternating a healing (the element's fingerprint and its healing written, a new
element each time) and a replay of one healing they all share (read, then counted). Then:
nothing lost (every healing's rows there, the shared healing's replay count equal to the
replays made, no store error), p50/p99 latency per operation, and the rows and bytes one
thousand healings add. PostgreSQL is a throw-away server from the machine's programs (fsync on,
as in production), or the server TERVANA_TEST_POSTGRES_URL names.
"""

import argparse
import json
import os
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from tervana_framework.core.element_memory.fingerprint import Fingerprint
from tervana_framework.core.element_memory.store import StoreError
from tervana_framework.core.element_memory.stores import open_store

SHARED = ("checkout.pay", "https://shop.example/checkout", "#pay")
URL = "https://shop.example/page"


def worker(location: str, number: int, operations: int, start_at: float, out: Path) -> None:
    store = open_store(location)
    times = {"heal": [], "replay": []}
    errors = []
    time.sleep(max(0.0, start_at - time.time()))  # every process starts at once
    for index in range(operations):
        element = f"page.p{number}_e{index}"
        try:
            started = time.perf_counter()
            if index % 2 == 0:
                fingerprint = Fingerprint(tag="button", id=f"b{index}", classes=["btn", "primary"],
                                          text=f"Element {number} {index}")
                store.save_fingerprint(element, URL, fingerprint)
                store.save_healing(element, URL, f"#old-{index}", f"#new-{index}", fingerprint)
                times["heal"].append(time.perf_counter() - started)
            else:
                assert store.healing(*SHARED) is not None
                store.count_replay(*SHARED)
                times["replay"].append(time.perf_counter() - started)
        except StoreError as error:
            errors.append(str(error))
    store.close()
    out.write_text(json.dumps({"times": times, "errors": errors}))


def fleet(location: str, processes: int, operations: int, folder: Path) -> dict:
    seed = open_store(location)
    seed.save_healing(*SHARED, "#pay-now", None)
    seed.close()
    start_at = time.time() + 3 + processes * 0.05  # time for every process to start and connect
    outs = [folder / f"worker-{number}.json" for number in range(processes)]
    workers = [subprocess.Popen([sys.executable, __file__, "--worker", location, str(number), str(operations),
                                 str(start_at), str(out)]) for number, out in enumerate(outs)]
    statuses = [process.wait() for process in workers]
    results = [json.loads(out.read_text()) for out in outs if out.exists()]
    return {"statuses": statuses, "results": results}


def report(name: str, location: str, run: dict, processes: int, operations: int, size) -> None:
    heals = processes * ((operations + 1) // 2)
    replays = processes * (operations // 2)
    times = {kind: [t for result in run["results"] for t in result["times"][kind]] for kind in ("heal", "replay")}
    errors = [error for result in run["results"] for error in result["errors"]]
    rows, replayed, size_bytes = size(location)
    print(f"\n{name}: {processes} processes x {operations} operations")
    print(f"  processes failed: {sum(1 for status in run['statuses'] if status)}; store errors: {len(errors)}"
          + (f" (first: {errors[0]})" if errors else ""))
    print(f"  healings stored: {rows['healings'] - 1} of {heals}; fingerprints: {rows['fingerprints']} of {heals}; "
          f"replays counted: {replayed} of {replays}")
    for kind, values in times.items():
        if values:
            values = sorted(values)
            p50 = statistics.median(values) * 1000
            p99 = values[min(len(values) - 1, int(len(values) * 0.99))] * 1000
            print(f"  {kind:6}: p50 {p50:7.2f} ms   p99 {p99:7.2f} ms   max {values[-1] * 1000:7.2f} ms   (n={len(values)})")
    per_thousand = 1000 / heals
    print(f"  per 1000 healings: +{rows['healings'] * per_thousand:.0f} healing rows, "
          f"+{rows['fingerprints'] * per_thousand:.0f} fingerprint rows, "
          f"+{size_bytes * per_thousand / 1024:.0f} KiB")


def sqlite_size(path: str):
    with sqlite3.connect(path) as db:
        db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
        rows = {table: db.execute(f"SELECT count(*) FROM {table}").fetchone()[0] for table in ("healings", "fingerprints")}
        replayed = db.execute("SELECT replay_count FROM healings WHERE element = ? AND url = ? AND original_selector = ?",
                              SHARED).fetchone()[0]
    db.close()
    return rows, replayed, Path(path).stat().st_size


def postgres_size(url: str):
    import psycopg
    with psycopg.connect(url) as db:
        rows = {table: db.execute(f"SELECT count(*) FROM tervana_{table}").fetchone()[0]
                for table in ("healings", "fingerprints")}
        replayed = db.execute("SELECT replay_count FROM tervana_healings WHERE element = %s AND url = %s"
                              " AND original_selector = %s", SHARED).fetchone()[0]
        size = db.execute("SELECT pg_total_relation_size('tervana_healings')"
                          " + pg_total_relation_size('tervana_fingerprints')").fetchone()[0]
    return rows, replayed, size


def postgres_database() -> str | None:
    sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))
    import postgres_server  # the suite's throw-away server, here with fsync on and room for the fleet

    if not postgres_server._server_url:
        bindir = postgres_server._bindir()
        if bindir is None:
            return None
        postgres_server._server_url = postgres_server._start(bindir, "-c max_connections=200")
    return postgres_server.fresh_database()


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--processes", type=int, default=64)
    parser.add_argument("--operations", type=int, default=100)
    args = parser.parse_args()
    print(f"machine: {os.cpu_count()} CPUs; load average {os.getloadavg()[0]:.1f}")
    with tempfile.TemporaryDirectory() as folder:
        url = postgres_database()
        if url is None:
            print("\nPostgreSQL: no server programs here; skipped")
        else:
            os.makedirs(Path(folder) / "pg")
            run = fleet(url, args.processes, args.operations, Path(folder) / "pg")
            report("PostgreSQL", url, run, args.processes, args.operations, postgres_size)
        path = str(Path(folder) / "fleet.sqlite")
        os.makedirs(Path(folder) / "sqlite")
        run = fleet(path, args.processes, args.operations, Path(folder) / "sqlite")
        report("SQLite", path, run, args.processes, args.operations, sqlite_size)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--worker":
        location, number, operations, start_at, out = sys.argv[2:7]
        worker(location, int(number), int(operations), float(start_at), Path(out))
    else:
        main()
