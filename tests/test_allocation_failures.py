"""Every public call of both modules, with the N-th allocation made on their
behalf failing, for every N the call reaches: the outcome is a MemoryError
or the normal answer (a failure the call absorbs by its rules may give its
neutral answer), never an abort, a SystemError, another error or a
reference count of the call's objects that moved. The sweeps run in their
own process with the fault-injecting allocator of fault_injection/
preloaded (see sweep.py there)."""
import json
import os
import shlex
import subprocess
import sys
import sysconfig
from pathlib import Path

import pytest

from fault_injection.calls import CALLS

HERE = Path(__file__).resolve().parent / "fault_injection"


def compile_library(source, target, *flags):
    compiler = shlex.split(sysconfig.get_config_var("CC") or "cc")
    subprocess.run([*compiler, "-shared", "-fPIC", "-O2", "-g", *flags, "-o", str(target),
                    str(HERE / source), "-ldl"], check=True)


@pytest.fixture(scope="session")
def fault_shim(tmp_path_factory):
    """The preloaded allocator and the module that arms it, built for this interpreter."""
    folder = tmp_path_factory.mktemp("faultshim")
    allocator = folder / "libfaultalloc.so"
    compile_library("allocator.c", allocator)
    compile_library("faultshim.c", folder / f"faultshim{sysconfig.get_config_var('EXT_SUFFIX')}",
                    "-I", sysconfig.get_paths()["include"])
    return allocator


def sweep_environment(allocator):
    environment = dict(os.environ, PYTHONMALLOC="malloc_debug",
                       PYTHONPATH=os.pathsep.join([str(allocator.parent), str(HERE)]))
    preload = [str(allocator)]
    # Under the sanitizers the allocator stands in front of theirs.
    runtime = os.environ.get("TERVANA_SANITIZER_RUNTIME")
    if runtime:
        preload.append(runtime)
        environment["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    environment["LD_PRELOAD"] = ":".join(preload)
    return environment


def sweep(allocator, tmp_path, name, cxx):
    progress = tmp_path / "progress"
    run = subprocess.run([sys.executable, str(HERE / "sweep.py"), name, "1" if cxx else "0", "1", str(tmp_path)],
                         env=sweep_environment(allocator), capture_output=True, text=True, timeout=600)
    if run.returncode != 0:
        where = f"at allocation {progress.read_text().strip()}" if progress.exists() else "undisturbed"
        raise AssertionError(f"the process ended with status {run.returncode} {where}:\n{run.stderr[-3000:]}")
    return json.loads(run.stdout.splitlines()[-1])


def problem_list(outcome):
    return "\n".join(f"allocation {p['n']}: {p['problem']}" for p in outcome["problems"])


def test_the_allocator_sees_the_modules_allocations(fault_shim, tmp_path):
    # The report entries are new dicts: without a count the sweeps would test nothing.
    assert sweep(fault_shim, tmp_path, "get_healing_report_entries", cxx=False)["allocations"] > 0


@pytest.mark.parametrize("name", CALLS)
def test_failed_allocation_gives_memory_error_or_normal_answer(fault_shim, tmp_path, name):
    outcome = sweep(fault_shim, tmp_path, name, cxx=False)
    assert not outcome["problems"], problem_list(outcome)


# A C++ allocation that fails throws std::bad_alloc; through the interpreter's
# frames that aborts the process.
@pytest.mark.skipif("TERVANA_SANITIZER_RUNTIME" in os.environ,
                    reason="the sanitizer's operator new does not go through malloc")
@pytest.mark.parametrize("name", CALLS)
def test_failed_cxx_allocation_gives_memory_error_or_normal_answer(fault_shim, tmp_path, name):
    outcome = sweep(fault_shim, tmp_path, name, cxx=True)
    assert not outcome["problems"], problem_list(outcome)
