// The calls the manager makes on a live page and its locators, by name
// only: any object offering these names stands in for a browser page.
// Nothing is awaited and no option is passed; every call may fail, and
// each caller decides what it catches.
#pragma once

#include <Python.h>

#include "common/call.hpp"
#include "common/ref.hpp"
#include "selfmend/state.hpp"

namespace selfmend::page {

using common::Ref;

// page.url
inline Ref url(const State& s, PyObject* page) { return common::get_attr(page, s[Name::url]); }

// page.title()
inline Ref title(const State& s, PyObject* page) {
    return common::call_method(page, s[Name::title]);
}

// page.evaluate(script): the function's result as a Python value.
inline Ref evaluate(const State& s, PyObject* page, Text script) {
    return common::call_method(page, s[Name::evaluate], {s[script]});
}

// page.locator(selector)
inline Ref locator(const State& s, PyObject* page, PyObject* selector) {
    return common::call_method(page, s[Name::locator], {selector});
}

// locator.count(), as the object the page returned.
inline Ref count(const State& s, PyObject* locator) {
    return common::call_method(locator, s[Name::count]);
}

// locator.nth(index)
inline Ref nth(const State& s, PyObject* locator, Py_ssize_t index) {
    Ref position = Ref::steal(PyLong_FromSsize_t(index));
    return position ? common::call_method(locator, s[Name::nth], {position.get()}) : Ref{};
}

// locator.is_visible()
inline Ref is_visible(const State& s, PyObject* locator) {
    return common::call_method(locator, s[Name::is_visible]);
}

// locator.evaluate(script), the script taking the matched element.
inline Ref evaluate_on(const State& s, PyObject* locator, Text script) {
    return common::call_method(locator, s[Name::evaluate], {s[script]});
}

}  // namespace selfmend::page
