"""The documentation texts are shown whole: none is mistaken for a signature."""
import json
from pathlib import Path

import pytest

from tervana_framework.core import selfmend
from tervana_framework.core.selfmend import SelfHealingManager

EXPECTED = json.loads((Path(__file__).parent / "docstrings.json").read_text(encoding="utf-8"))
METHODS = [name for name in EXPECTED if name not in ("module", "class")]


def test_module_and_class_docs():
    assert selfmend.__doc__ == EXPECTED["module"]
    assert SelfHealingManager.__doc__ == EXPECTED["class"]


@pytest.mark.parametrize("name", METHODS)
def test_method_doc(name):
    method = getattr(SelfHealingManager, name)
    assert method.__doc__ == EXPECTED[name]
    assert method.__text_signature__ is None


def test_methods_in_class_body_order():
    own = [name for name in vars(SelfHealingManager) if name in EXPECTED]
    assert own == METHODS
