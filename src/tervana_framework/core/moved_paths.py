"""Old import paths that the README documents, kept working after core/ was grouped by concern.

`import tervana_framework.core.element_locator` gives the very module
`tervana_framework.core.healing.element_locator` (the same object, so a patch through either name
is seen through both); submodules of a moved package follow it.
"""

import importlib
import importlib.abc
import importlib.util
import sys

_PREFIX = "tervana_framework.core."
OLD_PATHS = {
    "element_locator": "healing.element_locator",
    "page_objects": "healing.page_objects",
    "heal_guard": "healing.heal_guard",
    "healing_report": "reporting.healing_report",
    "run_report": "reporting.run_report",
    "healing_lines": "reporting.healing_lines",
    "page_object_patch": "reporting.page_object_patch",
}


class _MovedFinder(importlib.abc.MetaPathFinder, importlib.abc.Loader):
    def find_spec(self, fullname, path=None, target=None):
        new = _new_name(fullname)
        return importlib.util.spec_from_loader(fullname, self) if new else None

    def create_module(self, spec):
        return importlib.import_module(_new_name(spec.name))

    def exec_module(self, module):
        pass  # the module under its new name is already executed


def _new_name(fullname: str) -> str | None:
    if not fullname.startswith(_PREFIX):
        return None
    head, _, rest = fullname.removeprefix(_PREFIX).partition(".")
    if head not in OLD_PATHS:
        return None
    return _PREFIX + OLD_PATHS[head] + (f".{rest}" if rest else "")


def install() -> None:
    if not any(isinstance(finder, _MovedFinder) for finder in sys.meta_path):
        sys.meta_path.insert(0, _MovedFinder())  # before the path finder, which would load a second copy
