"""Runs one call of calls.CALLS over and over, the N-th allocation failing
for N = first, first + 1, ... until the call makes fewer than N allocations,
and prints one JSON object: the allocation count of an undisturbed call, the
last N tried and every N whose outcome was neither a MemoryError nor the
normal answer, or that lost or leaked a reference of the call's objects.

Run in a process that has the fault shim preloaded (see
test_allocation_failures.py): python sweep.py NAME CXX FIRST FOLDER. The
calls run in FOLDER, and before each call N is written to FOLDER/progress,
so that a process that dies tells where."""
import faulthandler
import gc
import json
import os
import sys

import faultshim
from calls import CALLS, quiet_process


def comparable(value):
    """What two answers must agree in: an instance by its attributes."""
    if hasattr(value, "__dict__") and not isinstance(value, type):
        return type(value).__name__, vars(value)
    return value


def raised(error):
    return f"raised {type(error).__name__}: {error}"


class Reference:
    """The answer (or error) and the state of an undisturbed call."""
    def __init__(self, make):
        trial = make()
        try:
            self.answer, self.error = comparable(trial.func(*trial.args, **trial.kwargs)), None
        except Exception as error:
            self.answer, self.error = None, raised(error)
        self.state = trial.observe()
        trial.put_back()


def lost_by_the_interpreter(error):
    """3.11 returns from a call of a Python function whose frame it could
    not allocate without setting MemoryError (3.12 sets it); the caller then
    sees this SystemError, which is the interpreter's doing. So is the
    RuntimeError of a lock the interpreter could not allocate (a buffered
    file's, for one)."""
    return ((sys.version_info < (3, 12) and isinstance(error, SystemError)
             and str(error).endswith("returned NULL without setting an exception"))
            or (type(error) is RuntimeError and str(error).startswith("can't allocate")))


def judge(trial, reference, outcome):
    """None when the outcome is one a failed allocation may have; else what is wrong."""
    fired, _, result, error = outcome
    if error is not None:
        out_of_memory = isinstance(error, MemoryError) or lost_by_the_interpreter(error)
        if (fired and out_of_memory) or raised(error) == reference.error:
            return None
        return raised(error)
    if reference.error is not None:
        return f"answered {result!r} instead of {reference.error}"
    if comparable(result) == reference.answer:
        if trial.absorbs or trial.observe() == reference.state:
            return None
        return "normal answer, but a changed state"
    if trial.absorbs and trial.neutral(result):
        return None
    return f"answered {result!r} instead of {reference.answer!r}"


def run_once(make, n, cxx, reference):
    """One call with the n-th allocation failing: whether it failed, the
    call's allocations, and what is wrong with the outcome (or None)."""
    trial = make()
    facts = {}

    def call(func, args, kwargs):
        return faultshim.run(n, cxx, func, args, kwargs)

    def verdict(outcome):
        facts.update(fired=outcome[0], allocations=outcome[1])
        return judge(trial, reference, outcome)

    problem, changed = trial.run(call, verdict)
    if changed and problem is None:
        problem = "reference counts changed: " + ", ".join(changed)
    return facts["fired"], facts["allocations"], problem


def main(name, cxx, first, folder):
    make = CALLS[name]
    cxx = cxx == "1"
    if not faultshim.interposed():
        raise SystemExit("the fault shim is not preloaded")
    faulthandler.enable()
    quiet_process(folder)
    gc.disable()
    reference = Reference(make)  # also fills caches and imports modules
    _, allocations, problem = run_once(make, 0, cxx, reference)
    problems = []
    if problem is not None:
        problems.append({"n": 0, "problem": problem})
    progress = os.open("progress", os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
    n = int(first)
    while True:
        os.pwrite(progress, f"{n:>12}".encode(), 0)
        fired, _, problem = run_once(make, n, cxx, reference)
        if problem is not None:
            problems.append({"n": n, "problem": problem})
        if not fired:
            break
        n += 1
    os.close(progress)
    sys.__stdout__.write(json.dumps({"allocations": allocations, "last": n, "problems": problems}) + "\n")


if __name__ == "__main__":
    main(*sys.argv[1:])
