"""The C functions behind the modules' methods are defined under their own
names, so a search for a method's name finds its definition."""
import re
from pathlib import Path

import pytest

SOURCES = sorted((Path(__file__).parent.parent / "src").glob("*/*.cpp"))
# {"name", as_cfunction(Function), ...} and as_cfunction(with_state<Function>)
TABLE_ENTRY = re.compile(r'\{"(\w+)",\s*as_cfunction\((?:with_state<)?(\w+)>?\)')


def method_entries():
    return [pytest.param(method, function)
            for path in SOURCES
            for method, function in TABLE_ENTRY.findall(path.read_text(encoding="utf-8"))]


def test_method_tables_are_found():
    names = {entry.values[0] for entry in method_entries()}
    assert {"attempt_heal", "_build_prompt", "before_step", "after_step"} <= names


@pytest.mark.parametrize(("method", "function"), method_entries())
def test_defined_under_its_own_name(method, function):
    definition = re.compile(rf"^(?:PyObject\*|int) {function}\(", re.M)
    defined_in = [path.name for path in SOURCES if definition.search(path.read_text(encoding="utf-8"))]
    assert len(defined_in) == 1, (method, defined_in)
