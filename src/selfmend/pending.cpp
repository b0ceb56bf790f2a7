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

SELFMEND_PENDING(Manager_get_provider, "_get_provider")
SELFMEND_PENDING(Manager_capture_relevant_html, "_capture_relevant_html")
SELFMEND_PENDING(Manager_call_gemini, "_call_gemini")
SELFMEND_PENDING(Manager_is_valid_selector, "_is_valid_selector")

}  // namespace selfmend
