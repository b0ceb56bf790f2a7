// The module tervana_framework.stephook: its functions, all bound to the
// module object, which they receive as `self` and whose namespace they
// read at every call.
#pragma once

#include <Python.h>

namespace stephook {

extern PyModuleDef module_def;

#define STEPHOOK_FASTCALL(name) \
    PyObject* name(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames)

// In the order the namespace holds them.
STEPHOOK_FASTCALL(get_plugin_manager);
STEPHOOK_FASTCALL(before_all);
STEPHOOK_FASTCALL(after_all);
STEPHOOK_FASTCALL(before_feature);
STEPHOOK_FASTCALL(after_feature);
STEPHOOK_FASTCALL(before_scenario);
STEPHOOK_FASTCALL(after_scenario);
STEPHOOK_FASTCALL(before_step);
STEPHOOK_FASTCALL(infer_action_from_step);
STEPHOOK_FASTCALL(after_step);

}  // namespace stephook
