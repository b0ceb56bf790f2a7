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
PyObject* Manager_init_method(PyObject* self, PyObject* args, PyObject* kwargs);

#define SELFMEND_FASTCALL(name) \
    PyObject* name(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames)

// The steps the healing calls on itself also take the module state, which
// the caller already holds: reaching it from the instance walks the MRO.
struct State;
#define SELFMEND_STEP(name)                                                                \
    PyObject* name(const State& s, [[maybe_unused]] PyObject* self, PyObject* const* args, \
                   Py_ssize_t nargs, PyObject* kwnames)

// A step as a method of the class: the state found from the instance.
const State* state_of(PyObject* self);
template <PyObject* (*step)(const State&, PyObject*, PyObject* const*, Py_ssize_t, PyObject*)>
PyObject* with_state(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    const State* s = state_of(self);
    return s != nullptr ? step(*s, self, args, nargs, kwnames) : nullptr;
}

SELFMEND_STEP(Manager_get_provider);
SELFMEND_FASTCALL(Manager_attempt_heal);
SELFMEND_STEP(Manager_capture_relevant_html);
SELFMEND_STEP(Manager_build_prompt);
SELFMEND_STEP(Manager_build_retry_prompt);
SELFMEND_STEP(Manager_call_gemini);
SELFMEND_STEP(Manager_is_valid_selector);
SELFMEND_STEP(Manager_verify_selector);
SELFMEND_STEP(Manager_verify_single_element);
SELFMEND_STEP(Manager_is_salesforce_page);
SELFMEND_STEP(Manager_validate_salesforce_selector);
SELFMEND_STEP(Manager_register_healing);
SELFMEND_FASTCALL(Manager_get_healing_summary);
SELFMEND_FASTCALL(Manager_get_healing_report_entries);
SELFMEND_FASTCALL(Manager_clear_cache);
SELFMEND_FASTCALL(Manager_clear_log);

}  // namespace selfmend
