"""The floor under two rows of compare.py: call_floor.c makes only the
calls into Python code those operations must make (on the same stand-ins),
so the time between it and the build is the build's own work, and the time
between it and plain Python is what calling Python code from C costs over
the interpreter calling it inline.

Built in a temporary folder with the compiler and flags of this interpreter.
"""
import importlib.util
import subprocess
import sys
import sysconfig
import tempfile
from pathlib import Path

SOURCE = Path(__file__).with_name("call_floor.c")


def build():
    """The loaded module, or None and why not."""
    folder = Path(tempfile.mkdtemp(prefix="call-floor-"))
    target = folder / f"call_floor{sysconfig.get_config_var('EXT_SUFFIX')}"
    config = sysconfig.get_config_vars()
    command = [*config["CC"].split(), *config["CFLAGS"].split(), *config["CCSHARED"].split(),
               "-shared", f"-I{sysconfig.get_paths()['include']}", str(SOURCE), "-o", str(target)]
    try:
        subprocess.run(command, check=True, capture_output=True, text=True)
    except (OSError, subprocess.CalledProcessError) as error:
        return None, f"call_floor.c did not build: {getattr(error, 'stderr', error)}"
    spec = importlib.util.spec_from_file_location("call_floor", target)
    module = importlib.util.module_from_spec(spec)
    sys.modules["call_floor"] = module
    spec.loader.exec_module(module)
    return module, "call_floor.c built"
