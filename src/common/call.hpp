// Calls on interpreter objects by attribute and method name.
#pragma once

#include <Python.h>

#include <initializer_list>
#include <span>
#include <utility>

#include "common/ref.hpp"

namespace common {

// A keyword argument: name and borrowed value.
using Keyword = std::pair<const char*, PyObject*>;

// obj.name
Ref get_attr(PyObject* obj, const char* name);

// hasattr(obj, name); an error other than AttributeError is left pending
// and reported as -1.
int has_attr(PyObject* obj, const char* name);

// getattr(obj, name, None) as a new reference to the value or to None;
// errors other than AttributeError propagate (null Ref).
Ref get_attr_or_none(PyObject* obj, const char* name);

// callable(*args, **kwargs); every argument is borrowed.
Ref call(PyObject* callable, std::span<PyObject* const> args, std::span<const Keyword> kwargs);
inline Ref call(PyObject* callable, std::initializer_list<PyObject*> args = {},
                std::initializer_list<Keyword> kwargs = {}) {
    return call(callable, std::span(args.begin(), args.size()),
                std::span(kwargs.begin(), kwargs.size()));
}

// obj.name(*args, **kwargs), looked up on the instance so that overrides
// in Python subclasses and instance attributes are honoured.
Ref call_method(PyObject* obj, const char* name, std::span<PyObject* const> args,
                std::span<const Keyword> kwargs);
inline Ref call_method(PyObject* obj, const char* name,
                       std::initializer_list<PyObject*> args = {},
                       std::initializer_list<Keyword> kwargs = {}) {
    return call_method(obj, name, std::span(args.begin(), args.size()),
                       std::span(kwargs.begin(), kwargs.size()));
}

// builtins.print(text), so output follows whatever sys.stdout is now.
bool print_line(PyObject* text);
bool print_line(const char* text);

// The truth value of obj: 1, 0, or -1 with an exception pending.
inline int truth(PyObject* obj) { return PyObject_IsTrue(obj); }

}  // namespace common
