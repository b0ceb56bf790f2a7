// The module tervana_framework.core.selfmend: its state, its logger and its
// class.
#include <Python.h>

#include "common/call.hpp"
#include "common/heap_type.hpp"
#include "common/module_setup.hpp"
#include "selfmend/docstrings.hpp"
#include "selfmend/manager.hpp"
#include "selfmend/state.hpp"

namespace selfmend {
namespace {

// logger = logging.getLogger(__name__)
int add_logger(PyObject* module) {
    common::Ref logging = common::Ref::steal(PyImport_ImportModule("logging"));
    if (!logging) {
        return -1;
    }
    // The name is read from the module object, so the logger follows the name the module was
    // actually imported under.
    common::Ref name = common::Ref::steal(PyModule_GetNameObject(module));
    if (!name) {
        return -1;
    }
    common::Ref logger = common::call_method(logging.get(), "getLogger", {name.get()});
    if (!logger) {
        return -1;
    }
    // Adds its own reference, so `logger` still drops the one it holds on return.
    return PyModule_AddObjectRef(module, "logger", logger.get());
}

int selfmend_exec(PyObject* module) {
    // Runs left to right and stops at the first failure. The state is filled first and the type is
    // made last, once the steps it follows have succeeded.
    if (fill_state(module) < 0 || add_logger(module) < 0 || add_environment_defaults(module) < 0) {
        return -1;
    }
    PyTypeObject* type = common::add_heap_type(module, &manager_spec);
    return type != nullptr ? hold_manager_type(module, type) : -1;
}

PyModuleDef_Slot selfmend_slots[] = COMMON_MODULE_SLOTS(selfmend_exec);

}  // namespace

// sizeof(State) asks Python for a separate state block per module object, which the three
// functions at the end traverse, clear and free.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "tervana_framework.core.selfmend",
    doc::module,
    sizeof(State),
    nullptr,
    selfmend_slots,
    traverse_state,
    clear_state,
    free_state,
};

PyObject* module_of(PyObject* self) {
    // Searches the MRO for the class made from this definition, so it also works for instances of
    // Python subclasses. Null comes with a TypeError pending.
    return PyType_GetModuleByDef(Py_TYPE(self), &module_def);
}

}  // namespace selfmend

// Only hands over the definition; Python then creates the module and runs selfmend_exec on it.
PyMODINIT_FUNC PyInit_selfmend(void) { return PyModuleDef_Init(&selfmend::module_def); }
