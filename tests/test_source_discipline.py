"""Mechanical checks on the C++ sources: reference counting stays in the RAII
layer, and no Python source is run through the interpreter."""
import re
from pathlib import Path

import pytest

SOURCES = sorted((Path(__file__).parent.parent / "src").glob("*/*.[ch]pp"))
RAW_REFCOUNT = re.compile(r"\bPy_(X?DECREF|X?INCREF|CLEAR)\s*\(")
EMBEDDED_PYTHON = re.compile(r"\b(PyRun_\w+|Py_CompileString\w*|PyEval_EvalCode\w*)\s*\(")


def source_id(path):
    return f"{path.parent.name}/{path.name}"


@pytest.mark.parametrize("path", SOURCES, ids=source_id)
def test_no_embedded_python(path):
    assert not EMBEDDED_PYTHON.findall(path.read_text(encoding="utf-8"))


@pytest.mark.parametrize("path", [p for p in SOURCES if p.parent.name != "common"], ids=source_id)
def test_reference_counts_only_through_ref(path):
    offending = [
        f"{number}: {line.strip()}"
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1)
        if RAW_REFCOUNT.search(line)
    ]
    assert offending == []
