// SelfHealingManager: the class, its methods and what they share.
#pragma once

#include <Python.h>

#include "common/heap_type.hpp"
#include "common/reentrant_lock.hpp"
#include "common/ref.hpp"

namespace selfmend {

// The module object of the class (borrowed), for its `logger` and as the
// anchor of relative imports.
PyObject* module_of(PyObject* self);

extern PyModuleDef module_def;

// An instance: its attribute dict, and the lock that lets one healing
// request at a time use the instance's shared attributes.
struct ManagerObject {
    common::DictObject base;
    common::ReentrantLock heal_lock;
};

void Manager_dealloc(PyObject* self);
extern PyType_Spec manager_spec;

// Methods, in the order of the class body. All use METH_FASTCALL |
// METH_KEYWORDS except __init__, which is also tp_init.
int Manager_init(PyObject* self, PyObject* args, PyObject* kwargs);
// ENVIRONMENT_DEFAULTS: a read-only {variable: default text} of the settings
// the constructor reads, in its order, for the Python side to check them by.
int add_environment_defaults(PyObject* module);
PyObject* Manager_init_method(PyObject* self, PyObject* args, PyObject* kwargs);

// The type of a method with METH_FASTCALL | METH_KEYWORDS.
using FastcallMethod = PyObject*(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames);

// The steps the healing calls on itself also take the module state, which
// the caller already holds: reaching it from the instance walks the MRO.
struct State;
using Step = PyObject*(const State& s, PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                       PyObject* kwnames);

// A step as a method of the class: the state found from the instance.
const State* state_of(PyObject* self);
template <Step* step>
PyObject* with_state(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    const State* s = state_of(self);
    return s != nullptr ? step(*s, self, args, nargs, kwnames) : nullptr;
}

Step Manager_get_provider;
FastcallMethod Manager_attempt_heal;
Step Manager_capture_relevant_html;
Step Manager_build_prompt;
Step Manager_build_retry_prompt;
Step Manager_call_gemini;
Step Manager_is_valid_selector;
Step Manager_verify_selector;
Step Manager_verify_single_element;
Step Manager_is_salesforce_page;
Step Manager_validate_salesforce_selector;
Step Manager_register_healing;
FastcallMethod Manager_get_healing_summary;
FastcallMethod Manager_get_healing_report_entries;
FastcallMethod Manager_clear_cache;
FastcallMethod Manager_clear_log;

}  // namespace selfmend
