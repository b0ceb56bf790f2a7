// Salesforce pages hide elements in web components and reuse dynamic class
// names, so a single match there must be unique and enabled, and its
// visibility alone does not decide.
#include <Python.h>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/errors.hpp"
#include "common/text.hpp"
#include "selfmend/compose.hpp"
#include "selfmend/manager.hpp"
#include "selfmend/page.hpp"
#include "selfmend/salesforce_address.hpp"

namespace selfmend {
namespace {

using common::Ref;

// 1 when the lower-cased text holds "slds", 0 when not or empty, -1 on error.
int has_lightning_styling(const State& s, PyObject* body_class) {
    const int present = common::truth(body_class);
    if (present <= 0) {
        return present;
    }
    if (!PyUnicode_CheckExact(body_class)) {
        Ref lowered = common::call_method(body_class, s[Name::lower]);
        return lowered ? PySequence_Contains(lowered.get(), s[Text::slds]) : -1;
    }
    Ref lowered = common::lower(body_class, s[Held::str_lower]);
    return lowered ? common::contains(lowered.get(), s[Text::slds]) : -1;
}

// 1 Salesforce, 0 not, -1 with an error pending.
int recognise(const State& s, PyObject* page) {
    Ref url = page::url(s, page);
    if (!url) {
        return -1;
    }
    const int by_address = salesforce::is_salesforce_address(s, url.get());
    if (by_address != 0) {
        return by_address;
    }
    Ref body_class = page::evaluate(s, page, Text::body_class_script);
    return body_class ? has_lightning_styling(s, body_class.get()) : -1;
}

// 1 usable, 0 rejected (already reported), -1 with an error pending.
int check_usable(const State& s, PyObject* self, PyObject* locator) {
    Ref usable = page::evaluate_on(s, locator, Text::usable_element_script);
    if (!usable) {
        return -1;
    }
    const int enabled = common::truth(usable.get());
    if (enabled != 0) {
        return enabled;
    }
    return log(s, self, Level::Warning, s[Text::salesforce_not_usable]) ? 0 : -1;
}

// 1 accepted, 0 rejected, -1 with the error that rejects it pending.
int validate(const State& s, PyObject* self, PyObject* locator) {
    Ref count = page::count(s, locator);
    if (!count) {
        return -1;
    }
    Ref one = Ref::steal(PyLong_FromLong(1));
    if (!one) {
        return -1;
    }
    const int not_unique = PyObject_RichCompareBool(count.get(), one.get(), Py_NE);
    if (not_unique != 0) {
        if (not_unique < 0 ||
            !log_composed(s, self, Level::Warning, s[Text::salesforce_not_unique_before],
                          count.get(), s[Text::salesforce_not_unique_after])) {
            return -1;
        }
        return 0;
    }
    const int usable = check_usable(s, self, locator);
    if (usable >= 0) {
        return usable;
    }
    // An element that cannot be examined is given the benefit of the doubt.
    Ref accepted = Ref::steal(
        fall_back(s, self, Level::Debug, Py_True, s[Text::salesforce_unknown_before]));
    return accepted ? 1 : -1;
}

}  // namespace

PyObject* Manager_is_salesforce_page(const State& s, PyObject* /*self*/, PyObject* const* args,
                                     Py_ssize_t nargs, PyObject* kwnames) {
    static constexpr common::Param params[] = {{"page"}};
    common::BoundArgs<1> a;
    if (!a.parse("_is_salesforce_page", params, args, nargs, kwnames)) {
        return nullptr;
    }
    const int salesforce = recognise(s, a[0]);
    if (salesforce >= 0) {
        return PyBool_FromLong(salesforce);
    }
    // A page that cannot be read is taken for an ordinary one, silently.
    if (!common::catch_exception()) {
        return nullptr;
    }
    Py_RETURN_FALSE;
}

PyObject* Manager_validate_salesforce_selector(const State& s, PyObject* self,
                                               PyObject* const* args, Py_ssize_t nargs,
                                               PyObject* kwnames) {
    static constexpr common::Param params[] = {{"page"}, {"locator"}};
    common::BoundArgs<2> a;
    if (!a.parse("_validate_salesforce_selector", params, args, nargs, kwnames)) {
        return nullptr;
    }
    const int accepted = validate(s, self, a[1]);
    if (accepted >= 0) {
        return PyBool_FromLong(accepted);
    }
    return fall_back(s, self, Level::Error, Py_False, s[Text::salesforce_error_before]);
}

}  // namespace selfmend
