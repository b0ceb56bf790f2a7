// Methods whose behaviour has not landed yet: they refuse loudly instead of
// pretending to work.
#include <Python.h>

#include "selfmend/manager.hpp"

namespace selfmend {
namespace {

PyObject* not_yet(const char* name) {
    PyErr_Format(PyExc_NotImplementedError, "SelfHealingManager.%s is not available yet", name);
    return nullptr;
}

}  // namespace

#define SELFMEND_PENDING(function, name) \
    SELFMEND_FASTCALL(function) {        \
        (void)self;                      \
        (void)args;                      \
        (void)nargs;                     \
        (void)kwnames;                   \
        return not_yet(name);            \
    }

SELFMEND_PENDING(Manager_attempt_heal, "attempt_heal")
SELFMEND_PENDING(Manager_verify_selector, "_verify_selector")
SELFMEND_PENDING(Manager_verify_single_element, "_verify_single_element")
SELFMEND_PENDING(Manager_is_salesforce_page, "_is_salesforce_page")
SELFMEND_PENDING(Manager_validate_salesforce_selector, "_validate_salesforce_selector")

}  // namespace selfmend
