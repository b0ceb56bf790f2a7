// The module tervana_framework.stephook: its functions, all bound to the
// module object, which they receive as `self` and whose namespace they
// read at every call.
#pragma once

#include <Python.h>

namespace stephook {

extern PyModuleDef module_def;

// The type of every function of the module (METH_FASTCALL | METH_KEYWORDS).
using HookFunction = PyObject*(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames);

// In the order the namespace holds them.
HookFunction get_plugin_manager;
HookFunction before_all;
HookFunction after_all;
HookFunction before_feature;
HookFunction after_feature;
HookFunction before_scenario;
HookFunction after_scenario;
HookFunction before_step;
HookFunction infer_action_from_step;
HookFunction after_step;

}  // namespace stephook
