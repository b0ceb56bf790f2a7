"""Runs each call of calls.CALLS in two equal batches after a warm-up and
prints, as one JSON object by call name, what the memory traced by
tracemalloc grew by over each batch, how the reference counts of the types
involved moved, and the first calls after which a reference count of the
call's own objects had changed.

A leak grows both batches alike; a cache that fills up grows only the first.
Run as a script: python leaks.py BATCH FOLDER (the calls run in FOLDER)."""
import gc
import json
import os
import sys
import tracemalloc

from calls import CALLS, quiet_process


def call(func, args, kwargs):
    try:
        func(*args, **kwargs)
    except Exception:
        pass


def batch(make, size, moved):
    for _ in range(size):
        trial = make()
        _, changed = trial.run(call, lambda outcome: None)
        if changed and len(moved) < 3:
            moved.append(", ".join(changed))
    # The type attribute cache keeps the attribute names of its last look-ups alive.
    sys._clear_type_cache()
    gc.collect()


def heap_types(make):
    """The types of a call's objects: their counts grow when an instance leaks."""
    trial = make()
    kinds = {type(obj) for obj in (getattr(trial.func, "__self__", None), *trial.args, *trial.watched)}
    trial.put_back()
    return [kind for kind in kinds if kind.__flags__ & (1 << 9)]  # Py_TPFLAGS_HEAPTYPE


def counts(kinds):
    gc.collect()
    return [sys.getrefcount(kind) for kind in kinds]


# Setting and removing a call's environment variables resizes os.environ's
# dict now and then; that is not the call's memory.
NOT_THE_CALLS = [tracemalloc.Filter(False, name) for name in ("<frozen os>", os.__file__, tracemalloc.__file__)]


def renew_module_table():
    """An import moves its module to the end of sys.modules, so that dict's table is
    reallocated now and then as its entries fill up: a table taken before tracing began
    would count in full when it is replaced. Churned through once under tracing, the
    table in use is traced, and a later reallocation frees what it takes."""
    for _ in range(4 * len(sys.modules) + 64):
        sys.modules["_leaks_table_churn"] = None
        del sys.modules["_leaks_table_churn"]


def traced():
    snapshot = tracemalloc.take_snapshot().filter_traces(NOT_THE_CALLS)
    return sum(stat.size for stat in snapshot.statistics("filename"))


def measure(make, size):
    moved = []
    kinds = heap_types(make)
    batch(make, size, moved)  # warm-up: caches, imports, plug-in manager
    tracemalloc.start()
    renew_module_table()
    traced()  # compiles the filters' patterns
    memory, types = [traced()], [counts(kinds)]
    for _ in range(2):
        batch(make, size, moved)
        memory.append(traced())
        types.append(counts(kinds))
    tracemalloc.stop()
    return {
        "growth": [memory[1] - memory[0], memory[2] - memory[1]],
        "type_growth": {kind.__name__: [types[1][i] - types[0][i], types[2][i] - types[1][i]]
                        for i, kind in enumerate(kinds)},
        "moved": moved,
    }


def main(size, folder):
    quiet_process(folder)
    results = {name: measure(make, int(size)) for name, make in CALLS.items()}
    sys.__stdout__.write(json.dumps(results) + "\n")


if __name__ == "__main__":
    main(*sys.argv[1:])
