// The calls the manager makes on a live page and its locators, by name
// only: any object offering these names stands in for a browser page.
// Nothing is awaited and no option is passed; every call may fail, and
// each caller decides what it catches.
#pragma once

#include <Python.h>

#include "common/call.hpp"
#include "common/ref.hpp"
#include "common/text.hpp"

namespace selfmend::page {

using common::Ref;

// page.url
inline Ref url(PyObject* page) { return common::get_attr(page, "url"); }

// page.title()
inline Ref title(PyObject* page) { return common::call_method(page, "title"); }

// page.evaluate(script): the function's result as a Python value.
inline Ref evaluate(PyObject* page, const char* script) {
    Ref source = common::str(script);
    return source ? common::call_method(page, "evaluate", {source.get()}) : Ref{};
}

// page.locator(selector)
inline Ref locator(PyObject* page, PyObject* selector) {
    return common::call_method(page, "locator", {selector});
}

// locator.count(), as the object the page returned.
inline Ref count(PyObject* locator) { return common::call_method(locator, "count"); }

// locator.nth(index)
inline Ref nth(PyObject* locator, Py_ssize_t index) {
    Ref position = Ref::steal(PyLong_FromSsize_t(index));
    return position ? common::call_method(locator, "nth", {position.get()}) : Ref{};
}

// locator.is_visible()
inline Ref is_visible(PyObject* locator) { return common::call_method(locator, "is_visible"); }

// locator.evaluate(script), the script taking the matched element.
inline Ref evaluate_on(PyObject* locator, const char* script) {
    Ref source = common::str(script);
    return source ? common::call_method(locator, "evaluate", {source.get()}) : Ref{};
}

}  // namespace selfmend::page
