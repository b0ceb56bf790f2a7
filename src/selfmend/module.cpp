// The module tervana_framework.core.selfmend: its logger and its class.
#include <Python.h>

#include "common/call.hpp"
#include "common/heap_type.hpp"
#include "common/module_setup.hpp"
#include "selfmend/docstrings.hpp"
#include "selfmend/manager.hpp"

namespace selfmend {
namespace {

// logger = logging.getLogger(__name__)
int add_logger(PyObject* module) {
    common::Ref logging = common::Ref::steal(PyImport_ImportModule("logging"));
    if (!logging) {
        return -1;
    }
    common::Ref name = common::Ref::steal(PyModule_GetNameObject(module));
    if (!name) {
        return -1;
    }
    common::Ref logger = common::call_method(logging.get(), "getLogger", {name.get()});
    if (!logger) {
        return -1;
    }
    return PyModule_AddObjectRef(module, "logger", logger.get());
}

int selfmend_exec(PyObject* module) {
    if (add_logger(module) < 0) {
        return -1;
    }
    return common::add_heap_type(module, &manager_spec) == nullptr ? -1 : 0;
}

PyModuleDef_Slot selfmend_slots[] = COMMON_MODULE_SLOTS(selfmend_exec);

}  // namespace

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "tervana_framework.core.selfmend",
    doc::module,
    0,
    nullptr,
    selfmend_slots,
    nullptr,
    nullptr,
    nullptr,
};

PyObject* module_of(PyObject* self) {
    return PyType_GetModuleByDef(Py_TYPE(self), &module_def);
}

}  // namespace selfmend

PyMODINIT_FUNC PyInit_selfmend(void) { return PyModuleDef_Init(&selfmend::module_def); }
