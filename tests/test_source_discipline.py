"""Mechanical checks on the C++ sources: reference counting stays in the RAII
layer, no Python source is run through the interpreter, and the
interpreter's private API is used only through its one header."""
import re
from pathlib import Path

import pytest

SOURCES = sorted((Path(__file__).parent.parent / "src").glob("*/*.[ch]pp"))
RAW_REFCOUNT = re.compile(r"\bPy_(X?DECREF|X?INCREF|CLEAR)\s*\(")
EMBEDDED_PYTHON = re.compile(r"\b(PyRun_\w+|Py_CompileString\w*|PyEval_EvalCode\w*)\s*\(")


def source_id(path):
    return f"{path.parent.name}/{path.name}"


def lines_matching(path, pattern):
    return [
        f"{number}: {line.strip()}"
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1)
        if pattern.search(line)
    ]


@pytest.mark.parametrize("path", SOURCES, ids=source_id)
def test_no_embedded_python(path):
    assert not EMBEDDED_PYTHON.findall(path.read_text(encoding="utf-8"))


@pytest.mark.parametrize("path", [p for p in SOURCES if p.parent.name != "common"], ids=source_id)
def test_reference_counts_only_through_ref(path):
    assert lines_matching(path, RAW_REFCOUNT) == []


PRIVATE_API_HEADER = "common/cpython_private.hpp"
# The interpreter's private names, and the fields of its structs that it
# documents as internal (or that a release renamed away).
PRIVATE_API = re.compile(
    r"\b_Py[A-Za-z]\w*"
    r"|\b(ma_version_tag|_ma_watcher_tag|ma_keys|ma_values|tp_version_tag|tp_versions_used"
    r"|tp_watched|tp_subclasses|tp_cache|ob_refcnt|ob_ref_local|ob_ref_shared)\b"
)


@pytest.mark.parametrize("path", [p for p in SOURCES if source_id(p) != PRIVATE_API_HEADER],
                         ids=source_id)
def test_private_interpreter_api_only_in_its_header(path):
    assert lines_matching(path, PRIVATE_API) == []


def test_each_private_api_wrapper_says_where_it_holds_and_its_fallback():
    header = (Path(__file__).parent.parent / "src" / PRIVATE_API_HEADER).read_text(encoding="utf-8")
    wrappers = re.findall(r"((?:^//[^\n]*\n)+)inline [^\n(]*?(\w+)\(", header, re.M)
    assert wrappers
    for comment, name in wrappers:
        assert re.search(r"3\.\d+", comment) and "Fallback:" in comment, name
