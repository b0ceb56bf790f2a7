"""The module tervana_framework.stephook as a whole: its import, its
namespace and documentation texts, the plug-in manager, argument rules."""
import importlib
import os
import sys
import types

import pytest

import tervana_framework
from stephook_doubles import (  # noqa: F401  (hooks is a fixture)
    PLUGINS, SIBLINGS, Journal, Named, hooks, import_fresh_stephook, sibling_modules,
)

MODULE_DOC = (
    "\nPlugin de Behave para Orsa Framework\n"
    "Se registra automáticamente sin necesidad de modificar environment.py\n"
)

FUNCTION_DOCS = {
    "_get_plugin_manager": "_get_plugin_manager()\n\nObtiene o crea la instancia del gestor de plugins.",
    "before_all": "before_all(context)\n\nHook ejecutado antes de todas las features",
    "after_all": "after_all(context)\n\nHook ejecutado despues de todas las features",
    "before_feature": "before_feature(context, feature)\n\nHook ejecutado antes de cada feature",
    "after_feature": "after_feature(context, feature)\n\nHook ejecutado después de cada feature",
    "before_scenario": "before_scenario(context, scenario)\n\nHook ejecutado antes de cada escenario",
    "after_scenario": "after_scenario(context, scenario)\n\nHook ejecutado despues de cada escenario",
    "before_step": "before_step(context, step)\n\nHook ejecutado antes de cada step",
    "_infer_action_from_step": (
        "_infer_action_from_step(str step_text: str) -> str\n\n"
        "Infiere la acción que se quiere realizar basándose en el texto del step."
    ),
    "after_step": "after_step(context, step)\n\nHook ejecutado después de cada step",
}

IMPORTED_NAMES = [name for names in SIBLINGS.values() for name in names] + ["PluginManager"]
NAMESPACE_ORDER = ["os", *IMPORTED_NAMES, "_plugin_manager", *FUNCTION_DOCS]
STAR_EXPORTS = ["os", *IMPORTED_NAMES] + [name for name in FUNCTION_DOCS if not name.startswith("_")]


def own_names(module):
    return [name for name in vars(module) if not (name.startswith("__") and name.endswith("__"))]


def test_namespace_in_import_order(hooks):
    module = hooks.module
    assert module.__name__ == "tervana_framework.stephook"
    assert module.__doc__ == MODULE_DOC
    assert own_names(module) == NAMESPACE_ORDER
    assert module.os is os
    assert module._plugin_manager is None
    for module_name, names in SIBLINGS.items():
        for name in names:
            assert getattr(module, name) is getattr(hooks.siblings[module_name], name)
    assert module.PluginManager is hooks.siblings[PLUGINS].PluginManager


def test_imports_the_package_modules(monkeypatch):
    monkeypatch.delitem(sys.modules, "tervana_framework.stephook", raising=False)
    monkeypatch.delattr(tervana_framework, "stephook", raising=False)
    module = importlib.import_module("tervana_framework.stephook")
    assert own_names(module) == NAMESPACE_ORDER
    for module_name, names in {**SIBLINGS, PLUGINS: ("PluginManager",)}.items():
        source = importlib.import_module(module_name)
        for name in names:
            assert getattr(module, name) is getattr(source, name)


@pytest.mark.parametrize("name", FUNCTION_DOCS)
def test_function_doc_shown_whole(hooks, name):
    function = getattr(hooks.module, name)
    assert function.__doc__ == FUNCTION_DOCS[name]
    assert function.__text_signature__ is None
    assert function.__module__ == "tervana_framework.stephook"
    assert function.__self__ is hooks.module


def test_star_import_exports_public_names(hooks):
    namespace = {}
    exec("from tervana_framework.stephook import *", namespace)
    del namespace["__builtins__"]
    assert list(namespace) == STAR_EXPORTS
    assert not hasattr(hooks.module, "__all__")


@pytest.mark.parametrize("module_name, missing", [
    ("tervana_framework.core.environment_config", "auto_after_all"),
    ("tervana_framework.core.soft_assertion_hooks", "before_scenario_soft_assertions"),
    (PLUGINS, "PluginManager"),
])
def test_missing_sibling_name_fails_the_import(monkeypatch, module_name, missing):
    siblings = sibling_modules(Journal())
    delattr(siblings[module_name], missing)
    with pytest.raises(ImportError) as raised:
        import_fresh_stephook(monkeypatch, siblings)
    assert raised.value.name == module_name
    assert str(raised.value) == f"cannot import name '{missing}' from '{module_name}' (unknown location)"


def test_missing_sibling_module_fails_the_import(monkeypatch):
    siblings = sibling_modules(Journal())
    siblings["tervana_framework.core.soft_assertion_hooks"] = None
    with pytest.raises(ImportError):
        import_fresh_stephook(monkeypatch, siblings)


def test_plugin_submodule_is_taken_from_sys_modules(monkeypatch):
    # `from package import name` falls back on an imported submodule.
    siblings = sibling_modules(Journal())
    submodule = types.ModuleType(f"{PLUGINS}.PluginManager")
    del siblings[PLUGINS].PluginManager
    siblings[f"{PLUGINS}.PluginManager"] = submodule
    module = import_fresh_stephook(monkeypatch, siblings)
    assert module.PluginManager is submodule


def test_plugin_manager_made_once(hooks):
    first = hooks.module._get_plugin_manager()
    assert hooks.module._get_plugin_manager() is first
    assert hooks.module._plugin_manager is first
    assert hooks.journal.names == ["PluginManager()"]


def test_plugin_manager_retried_after_failed_construction(hooks):
    hooks.journal.fail("PluginManager()")
    with pytest.raises(RuntimeError):
        hooks.module._get_plugin_manager()
    assert hooks.module._plugin_manager is None
    del hooks.journal.failures["PluginManager()"]
    assert hooks.module._get_plugin_manager() is hooks.module._plugin_manager
    assert hooks.journal.names == ["PluginManager()", "PluginManager()"]


def test_namespace_rebinding_takes_effect(hooks, monkeypatch):
    made = []
    monkeypatch.setattr(hooks.module, "PluginManager", lambda: made.append(1) or "manager")
    assert hooks.module._get_plugin_manager() == "manager"
    monkeypatch.setattr(hooks.module, "_plugin_manager", "preset")
    assert hooks.module._get_plugin_manager() == "preset"
    assert made == [1]


def test_missing_namespace_name_is_a_name_error(hooks, monkeypatch):
    monkeypatch.delattr(hooks.module, "setup_framework_context")
    with pytest.raises(NameError, match="setup_framework_context"):
        hooks.module.before_all(types.SimpleNamespace())


@pytest.mark.parametrize("name, args", [
    ("_get_plugin_manager", (1,)),
    ("before_all", ()),
    ("before_all", (1, 2)),
    ("after_feature", (1,)),
    ("before_step", (1, 2, 3)),
    ("_infer_action_from_step", ()),
])
def test_wrong_number_of_arguments(hooks, name, args):
    with pytest.raises(TypeError):
        getattr(hooks.module, name)(*args)


def test_unknown_keyword_rejected(hooks):
    with pytest.raises(TypeError, match="scenario"):
        hooks.module.before_step(context=types.SimpleNamespace(), scenario=Named("x"))


def test_hooks_take_keywords(hooks):
    context = types.SimpleNamespace()
    hooks.module.after_scenario(scenario=Named("s"), context=context)
    assert hooks.journal.entries[0][1][0] is context


def test_no_reference_leaks(hooks, monkeypatch, tmp_path):
    monkeypatch.chdir(tmp_path)
    context = types.SimpleNamespace(element_locator=types.SimpleNamespace(
        set_healing_context=lambda **kwargs: None))
    feature, scenario, step = Named("f"), Named("s", tags=["no_browser"]), Named("hago click")
    objects = (context, feature, scenario, step)

    def run_all():
        module = hooks.module
        module.before_all(context)
        module.before_feature(context, feature)
        module.before_scenario(context, scenario)
        module.before_step(context, step)
        module.after_step(context, step)
        module.after_scenario(context, scenario)
        module.after_feature(context, feature)
        module.after_all(context)
        hooks.journal.entries.clear()

    run_all()
    before = [sys.getrefcount(o) for o in objects]
    for _ in range(200):
        run_all()
    assert [sys.getrefcount(o) for o in objects] == before
