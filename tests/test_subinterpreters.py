"""The healing manager in sub-interpreters: each imports its own module
with its own state, and destroying one leaves the others working."""
import pytest

try:
    import _interpreters as interpreters  # 3.13
except ImportError:
    interpreters = pytest.importorskip("_xxsubinterpreters")

from tervana_framework.core.selfmend import SelfHealingManager

WORKLOAD = """
import logging
from tervana_framework.core import selfmend

class Page:
    url = "https://shop.example/"

manager = selfmend.SelfHealingManager()
manager.enabled = True
manager._cache["#old|" + Page.url] = "#new"
assert manager.attempt_heal(Page(), "#old", "save", "click") == "#new"
records = []
handler = logging.Handler()
handler.emit = records.append
selfmend.logger.addHandler(handler)
selfmend.logger.setLevel(logging.INFO)
assert manager.attempt_heal(Page(), "#old", "save", "click") == "#new"
assert [r.getMessage() for r in records] == ["SELF_HEALING: Usando selector cacheado: #new"]
retry = manager._build_retry_prompt(*("x" * 9), [{"selector": "#a", "reason": "r"}])
assert "  1. `#a` → ❌ r\\n" in retry
"""


def run(interpreter, code):
    """The code's failure in the sub-interpreter as text, or None."""
    try:
        outcome = interpreters.run_string(interpreter, code)
    except Exception as error:  # 3.11 and 3.12 raise RunFailedError
        return str(error)
    return None if outcome is None else outcome.formatted


def test_each_sub_interpreter_heals_with_its_own_module():
    first, second = interpreters.create(), interpreters.create()
    try:
        assert run(first, WORKLOAD) is None
        assert run(second, WORKLOAD) is None
    finally:
        interpreters.destroy(first)
    assert run(second, WORKLOAD) is None
    interpreters.destroy(second)
    manager = SelfHealingManager()
    assert manager._is_valid_selector("#save") is True
