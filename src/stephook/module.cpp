// The module tervana_framework.stephook: its namespace, filled at import in
// a fixed order, and the process-wide plug-in manager.
#include <Python.h>

#include <initializer_list>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/imports.hpp"
#include "common/module_setup.hpp"
#include "stephook/docstrings.hpp"
#include "stephook/hooks.hpp"
#include "stephook/host.hpp"
#include "stephook/state.hpp"

namespace stephook {
namespace {

using common::Ref;

using common::as_cfunction;
using common::fastcall;

// Bound to the module in this order, after the imported names.
PyMethodDef module_functions[] = {
    {"_get_plugin_manager", as_cfunction(get_plugin_manager), fastcall, doc::get_plugin_manager},
    {"before_all", as_cfunction(before_all), fastcall, doc::before_all},
    {"after_all", as_cfunction(after_all), fastcall, doc::after_all},
    {"before_feature", as_cfunction(before_feature), fastcall, doc::before_feature},
    {"after_feature", as_cfunction(after_feature), fastcall, doc::after_feature},
    {"before_scenario", as_cfunction(before_scenario), fastcall, doc::before_scenario},
    {"after_scenario", as_cfunction(after_scenario), fastcall, doc::after_scenario},
    {"before_step", as_cfunction(before_step), fastcall, doc::before_step},
    {"_infer_action_from_step", as_cfunction(infer_action_from_step), fastcall,
     doc::infer_action_from_step},
    {"after_step", as_cfunction(after_step), fastcall, doc::after_step},
    {nullptr, nullptr, 0, nullptr},
};

// from <source> import <names...>, binding each name in the module. Not
// guarded: a missing module or name fails the import of this module.
int import_names(PyObject* module, const char* source, std::initializer_list<const char*> names) {
    // Names bound before a failure stay in the namespace; the -1 makes the import of the whole
    // module fail.
    PyObject* globals = PyModule_GetDict(module);  // borrowed
    Ref imported = common::import_module(globals, source, names);
    if (!imported) {
        return -1;
    }
    for (const char* name : names) {
        Ref value = common::import_from(imported.get(), name);
        // PyModule_AddObjectRef takes its own reference, so the Ref can drop its one at the end of
        // each round.
        if (!value || PyModule_AddObjectRef(module, name, value.get()) < 0) {
            return -1;
        }
    }
    return 0;
}

// os is bound as a module name because env_file_path looks it up there at each run; replacing it
// in the namespace changes which getcwd is called.
int import_os(PyObject* module) {
    Ref os = common::import_module(PyModule_GetDict(module), "os");
    return os ? PyModule_AddObjectRef(module, "os", os.get()) : -1;
}

// Each step runs only if those before it succeeded. The state comes first, then os, the imported
// names, _plugin_manager and last the module's own functions, which would replace an imported name
// spelled the same.
int stephook_exec(PyObject* module) {
    if (fill_state(module) < 0 || import_os(module) < 0 ||
        import_names(module, "tervana_framework.core.environment_config",
                     {"setup_framework_context", "setup_scenario_context", "auto_before_feature",
                      "auto_after_feature", "auto_after_scenario", "auto_after_all"}) < 0 ||
        import_names(module, "tervana_framework.core.soft_assertion_hooks",
                     {"before_scenario_soft_assertions", "after_step_soft_assertions",
                      "after_scenario_soft_assertions"}) < 0 ||
        import_names(module, "tervana_framework.plugins", {"PluginManager"}) < 0) {
        return -1;
    }
    // None marks the manager as not yet made; get_plugin_manager tests for exactly this object.
    if (PyModule_AddObjectRef(module, "_plugin_manager", Py_None) < 0) {
        return -1;
    }
    // This binds each function to the module as its self, which state_of needs and which
    // call_global_function compares before it calls one directly.
    return PyModule_AddFunctions(module, module_functions);
}

PyModuleDef_Slot stephook_slots[] = COMMON_MODULE_SLOTS(stephook_exec);

}  // namespace

// The method table is left null here because stephook_exec adds the functions itself, after the
// imports. The State lives in memory the interpreter allocates for each module object, and the
// last three entries let the garbage collector visit and release what it holds.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "tervana_framework.stephook",
    doc::module,
    sizeof(State),
    nullptr,
    stephook_slots,
    traverse_state,
    clear_state,
    free_state,
};

// The one PluginManager, made on first use. No lock: behave calls the
// hooks from one thread.
PyObject* get_plugin_manager(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
    if (!common::expect_no_args("_get_plugin_manager", args, nargs, kwnames)) {
        return nullptr;
    }
    const State& s = state_of(module);
    Ref current = host::global(module, s, Name::_plugin_manager);
    if (!current) {
        return nullptr;
    }
    // Anything other than None is returned as it stands, including an object that outside code has
    // bound to the name.
    if (current.get() != Py_None) {
        return current.release();
    }
    Ref made = host::global(module, s, Name::PluginManager);
    if (made) {
        // If the class lookup or the constructor fails, _plugin_manager remains None and the next
        // call tries again.
        made = common::call(made.get());
    }
    if (!made ||
        PyDict_SetItem(PyModule_GetDict(module), s[Name::_plugin_manager], made.get()) < 0) {
        return nullptr;
    }
    // Read back through the namespace, so the caller gets what the name is bound to now. release()
    // passes the reference to the caller.
    return host::global(module, s, Name::_plugin_manager).release();
}

}  // namespace stephook

// Returns only the definition. The interpreter then creates the module from it and runs
// stephook_exec through the slots.
PyMODINIT_FUNC PyInit_stephook(void) { return PyModuleDef_Init(&stephook::module_def); }
