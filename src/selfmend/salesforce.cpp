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

constexpr char body_class_script[] = "() => document.body.className";
constexpr char usable_element_script[] = "el => !el.disabled && el.offsetHeight > 0";

// 1 when the lower-cased text holds "slds", 0 when not or empty, -1 on error.
int has_lightning_styling(PyObject* body_class) {
    const int present = common::truth(body_class);
    if (present <= 0) {
        return present;
    }
    Ref lowered = common::str_method(body_class, "lower");
    return lowered ? common::contains(lowered.get(), "slds") : -1;
}

// 1 Salesforce, 0 not, -1 with an error pending.
int recognise(PyObject* page) {
    Ref url = page::url(page);
    if (!url) {
        return -1;
    }
    const int by_address = salesforce::is_salesforce_address(url.get());
    if (by_address != 0) {
        return by_address;
    }
    Ref body_class = page::evaluate(page, body_class_script);
    return body_class ? has_lightning_styling(body_class.get()) : -1;
}

// 1 usable, 0 rejected (already reported), -1 with an error pending.
int check_usable(PyObject* self, PyObject* locator) {
    Ref usable = page::evaluate_on(locator, usable_element_script);
    if (!usable) {
        return -1;
    }
    const int enabled = common::truth(usable.get());
    if (enabled != 0) {
        return enabled;
    }
    if (!log(self, Level::Warning,
             "SELF_HEALING (Salesforce): El selector encontró elemento pero NO es interactuable "
             "(podría estar deshabilitado o hidden).")) {
        return -1;
    }
    return 0;
}

// 1 accepted, 0 rejected, -1 with the error that rejects it pending.
int validate(PyObject* self, PyObject* locator) {
    Ref count = page::count(locator);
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
            !log_composed(self, Level::Warning,
                          "SELF_HEALING (Salesforce): El selector no es único en Salesforce (",
                          count.get(), " elementos encontrados). Rechazando.")) {
            return -1;
        }
        return 0;
    }
    const int usable = check_usable(self, locator);
    if (usable >= 0) {
        return usable;
    }
    // An element that cannot be examined is given the benefit of the doubt.
    Ref error = common::catch_exception();
    if (!error || !log_composed(self, Level::Debug,
                                "SELF_HEALING: No se pudo validar interactuabilidad: ",
                                error.get())) {
        return -1;
    }
    return 1;
}

}  // namespace

SELFMEND_FASTCALL(Manager_is_salesforce_page) {
    static constexpr common::Param params[] = {{"page"}};
    common::BoundArgs<1> a;
    if (!a.parse("_is_salesforce_page", params, args, nargs, kwnames)) {
        return nullptr;
    }
    (void)self;
    const int salesforce = recognise(a[0]);
    if (salesforce >= 0) {
        return PyBool_FromLong(salesforce);
    }
    // A page that cannot be read is taken for an ordinary one, silently.
    if (!common::catch_exception()) {
        return nullptr;
    }
    Py_RETURN_FALSE;
}

SELFMEND_FASTCALL(Manager_validate_salesforce_selector) {
    static constexpr common::Param params[] = {{"page"}, {"locator"}};
    common::BoundArgs<2> a;
    if (!a.parse("_validate_salesforce_selector", params, args, nargs, kwnames)) {
        return nullptr;
    }
    const int accepted = validate(self, a[1]);
    if (accepted >= 0) {
        return PyBool_FromLong(accepted);
    }
    Ref error = common::catch_exception();
    if (!error || !log_composed(self, Level::Error,
                                "SELF_HEALING (Salesforce): Error validando selector: ",
                                error.get())) {
        return nullptr;
    }
    Py_RETURN_FALSE;
}

}  // namespace selfmend
