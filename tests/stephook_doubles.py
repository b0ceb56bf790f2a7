"""Stand-ins for the package modules that stephook imports, and a fixture
that imports a fresh stephook module on top of them.

Every stand-in writes into one journal, so a test reads the order in which
the hooks called them and can make any of them raise."""
import importlib
import sys
import types
from dataclasses import dataclass, field

import pytest

import tervana_framework

STEPHOOK = "tervana_framework.stephook"

SIBLINGS = {
    "tervana_framework.core.environment_config": (
        "setup_framework_context",
        "setup_scenario_context",
        "auto_before_feature",
        "auto_after_feature",
        "auto_after_scenario",
        "auto_after_all",
    ),
    "tervana_framework.core.soft_assertion_hooks": (
        "before_scenario_soft_assertions",
        "after_step_soft_assertions",
        "after_scenario_soft_assertions",
    ),
}
PLUGINS = "tervana_framework.plugins"
PLUGIN_EVENTS = (
    "before_all", "after_all", "before_feature", "after_feature",
    "before_scenario", "after_scenario", "before_step", "after_step",
)


@dataclass
class Journal:
    """What the stand-ins were called with, in call order, and which of
    them should raise (name -> exception)."""
    entries: list = field(default_factory=list)
    failures: dict = field(default_factory=dict)

    def record(self, name, args=()):
        self.entries.append((name, args))
        failure = self.failures.get(name)
        if failure is not None:
            raise failure

    @property
    def names(self):
        return [name for name, _ in self.entries]

    def fail(self, name, exception=None):
        self.failures[name] = exception if exception is not None else RuntimeError(name)


def recorder(journal, name):
    def record(*args):
        journal.record(name, args)
    record.__name__ = name
    return record


def plugin_manager_class(journal):
    def constructor(self):
        journal.record("PluginManager()")

    def event(name):
        def handler(self, *args):
            journal.record(f"plugins.{name}", args)
        return handler

    body = {"__init__": constructor, **{name: event(name) for name in PLUGIN_EVENTS}}
    return type("PluginManager", (), body)


def sibling_modules(journal):
    modules = {}
    for module_name, names in SIBLINGS.items():
        module = types.ModuleType(module_name)
        for name in names:
            setattr(module, name, recorder(journal, name))
        modules[module_name] = module
    plugins = types.ModuleType(PLUGINS)
    plugins.__path__ = []
    plugins.PluginManager = plugin_manager_class(journal)
    modules[PLUGINS] = plugins
    return modules


def import_fresh_stephook(monkeypatch, modules):
    """Imports a new stephook module object over the given sibling modules;
    the test's monkeypatch puts sys.modules and the package back."""
    for name, module in modules.items():
        monkeypatch.setitem(sys.modules, name, module)
    monkeypatch.delitem(sys.modules, STEPHOOK, raising=False)
    monkeypatch.delattr(tervana_framework, "stephook", raising=False)
    return importlib.import_module(STEPHOOK)


@dataclass
class Hooks:
    module: types.ModuleType
    journal: Journal
    siblings: dict


@pytest.fixture
def hooks(monkeypatch):
    journal = Journal()
    siblings = sibling_modules(journal)
    module = import_fresh_stephook(monkeypatch, siblings)
    return Hooks(module, journal, siblings)


class Named:
    """A behave feature, scenario or step: what the hooks read of it."""
    def __init__(self, name, tags=None):
        self.name = name
        if tags is not None:
            self.tags = tags


@pytest.fixture(scope="module")
def isolated_stephook():
    """A stephook module over stand-ins, shared by a test module whose tests
    only call its pure functions."""
    with pytest.MonkeyPatch.context() as monkeypatch:
        yield import_fresh_stephook(monkeypatch, sibling_modules(Journal()))
