"""python_twins.py compiled, unchanged, with Cython, for the third column of
compare.py: the same Python code as a compiled module, so the build can be
compared with what a compiler of Python source gives for free.

Each variant is built in a temporary folder outside the checkout (the copy
of the source gets its own module name so both variants load side by side)
with the C compiler and flags this interpreter was built with.
"""
import importlib.util
import shutil
import subprocess
import sys
import sysconfig
import tempfile
from pathlib import Path

SOURCE = Path(__file__).with_name("python_twins.py")

# name -> compiler directives; language_level 3 in both.
VARIANTS = {
    "Cython": {},
    # The usual speed directives that keep Python semantics for untyped code
    # (compare.py checks every row still agrees).
    "Cython fast": {"boundscheck": False, "wraparound": False,
                                "initializedcheck": False, "cdivision": True,
                                "infer_types": True},
}


def _cython_version():
    try:
        import Cython
    except ImportError:
        return None
    return Cython.__version__


def _compile(folder, name, directives):
    """Cython to C, C to an extension module; returns the module's path."""
    source = folder / f"{name}.py"
    shutil.copyfile(SOURCE, source)
    # The command-line compiler: cythonize needs setuptools, which a venv lacks.
    settings = [f"-X{key}={value}" for key, value in directives.items()]
    subprocess.run([sys.executable, "-m", "cython", "-3", *settings, str(source),
                    "-o", str(folder / f"{name}.c")], check=True, capture_output=True, text=True)
    target = folder / f"{name}{sysconfig.get_config_var('EXT_SUFFIX')}"
    config = sysconfig.get_config_vars()
    command = [*config["CC"].split(), *config["CFLAGS"].split(), *config["CCSHARED"].split(),
               "-shared", f"-I{sysconfig.get_paths()['include']}",
               str(folder / f"{name}.c"), "-o", str(target)]
    subprocess.run(command, check=True, capture_output=True, text=True)
    return target


def _load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    sys.modules[name] = module
    spec.loader.exec_module(module)
    return module


def build():
    """[(label, module)] of the variants that compiled, and a line saying
    what was built or why nothing was."""
    version = _cython_version()
    if version is None:
        return [], "Cython is not installed (pip install cython): no Cython column"
    folder = Path(tempfile.mkdtemp(prefix="cython-twins-"))
    modules, failures = [], []
    try:
        for index, (label, directives) in enumerate(VARIANTS.items()):
            name = f"python_twins_cy{index}"
            try:
                modules.append((label, _load(name, _compile(folder, name, directives))))
            except Exception as error:  # noqa: BLE001 - any failure only drops the column
                detail = getattr(error, "stderr", "") or error
                failures.append(f"{label}: {str(detail).strip().splitlines()[-1:]}")
    finally:
        # The loaded shared objects stay mapped after their files are gone.
        shutil.rmtree(folder, ignore_errors=True)
    note = f"Cython {version}: built {', '.join(label for label, _ in modules) or 'nothing'}"
    if failures:
        note += "; failed: " + "; ".join(failures)
    return modules, note
