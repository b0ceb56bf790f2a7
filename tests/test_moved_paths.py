"""Import paths documented before core/ was grouped by concern still give the very same modules."""
import importlib
import subprocess
import sys

import pytest

from behave_runs import PACKAGE_PYTHONPATH
from tervana_framework.core.moved_paths import OLD_PATHS

PREFIX = "tervana_framework.core."


@pytest.mark.parametrize("old, new", OLD_PATHS.items())
def test_an_old_path_is_the_module_at_its_new_place(old, new):
    # In a fresh interpreter, so the old name is imported first, as a user's code would.
    code = (f"import importlib; old = importlib.import_module({PREFIX + old!r}); "
            f"new = importlib.import_module({PREFIX + new!r}); assert old is new, (old, new)")
    result = subprocess.run([sys.executable, "-c", code], env={"PYTHONPATH": PACKAGE_PYTHONPATH},
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    assert importlib.import_module(PREFIX + old) is importlib.import_module(PREFIX + new)
