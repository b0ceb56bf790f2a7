// The class SelfHealingManager: method table and type spec.
#include <Python.h>

#include "common/heap_type.hpp"
#include "common/module_setup.hpp"
#include "selfmend/docstrings.hpp"
#include "selfmend/manager.hpp"

namespace selfmend {
namespace {

using common::as_cfunction;
using common::fastcall;

// The order of the class body.
PyMethodDef manager_methods[] = {
    {"__init__", as_cfunction(Manager_init_method), METH_VARARGS | METH_KEYWORDS | METH_COEXIST,
     doc::init},
    {"_get_provider", as_cfunction(with_state<Manager_get_provider>), fastcall, doc::get_provider},
    {"attempt_heal", as_cfunction(Manager_attempt_heal), fastcall, doc::attempt_heal},
    {"_capture_relevant_html", as_cfunction(with_state<Manager_capture_relevant_html>), fastcall,
     doc::capture_relevant_html},
    {"_build_prompt", as_cfunction(with_state<Manager_build_prompt>), fastcall, doc::build_prompt},
    {"_build_retry_prompt", as_cfunction(with_state<Manager_build_retry_prompt>), fastcall,
     doc::build_retry_prompt},
    {"_call_gemini", as_cfunction(with_state<Manager_call_gemini>), fastcall, doc::call_gemini},
    {"_is_valid_selector", as_cfunction(with_state<Manager_is_valid_selector>), fastcall,
     doc::is_valid_selector},
    {"_verify_selector", as_cfunction(with_state<Manager_verify_selector>), fastcall, doc::verify_selector},
    {"_verify_single_element", as_cfunction(with_state<Manager_verify_single_element>), fastcall,
     doc::verify_single_element},
    {"_is_salesforce_page", as_cfunction(with_state<Manager_is_salesforce_page>), fastcall,
     doc::is_salesforce_page},
    {"_validate_salesforce_selector", as_cfunction(with_state<Manager_validate_salesforce_selector>),
     fastcall, doc::validate_salesforce_selector},
    {"_register_healing", as_cfunction(with_state<Manager_register_healing>), fastcall,
     doc::register_healing},
    {"get_healing_summary", as_cfunction(Manager_get_healing_summary), fastcall,
     doc::get_healing_summary},
    {"get_healing_report_entries", as_cfunction(Manager_get_healing_report_entries), fastcall,
     doc::get_healing_report_entries},
    {"clear_cache", as_cfunction(Manager_clear_cache), fastcall, doc::clear_cache},
    {"clear_log", as_cfunction(Manager_clear_log), fastcall, doc::clear_log},
    {nullptr, nullptr, 0, nullptr},
};

// Construction goes through the Py_tp_init slot, while the "__init__" entry of the method table
// serves explicit calls such as super().__init__(). METH_COEXIST on that entry lets it replace the
// wrapper Python makes from the slot; without the flag the wrapper would stay and the entry would
// be ignored. Both must therefore set up an instance alike. The zero entry ends the list and has
// to stay last.
PyType_Slot manager_slots[] = {
    {Py_tp_doc, const_cast<char*>(doc::manager_class)},
    {Py_tp_methods, manager_methods},
    {Py_tp_init, reinterpret_cast<void*>(Manager_init)},
    COMMON_DICT_OBJECT_SLOTS_WITH_DEALLOC(Manager_dealloc),
    {0, nullptr},
};

}  // namespace

// The cast holds because `base` is the first member of ManagerObject, so the object pointer and
// the struct pointer are the same address.
void Manager_dealloc(PyObject* self) {
    // The lock lives inside the instance's own memory, so it has to be destroyed before the shared
    // deallocator below gives the instance up. After that call `self` must not be touched.
    common::destroy(reinterpret_cast<ManagerObject*>(self)->heal_lock);
    common::dict_object_dealloc(self);
}

// The size covers the whole ManagerObject, which makes room for the lock behind the attribute
// dict; with the size of the base alone, using the lock would write past the allocation. The item
// size is 0 because instances have no variable-length part. Python splits the name at its last dot
// into __module__ and __name__.
PyType_Spec manager_spec = {
    "tervana_framework.core.selfmend.SelfHealingManager",
    sizeof(ManagerObject),
    0,
    common::dict_object_flags,
    manager_slots,
};

}  // namespace selfmend
