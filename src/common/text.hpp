// Building texts from pieces, the way f-strings and str.join do.
#pragma once

#include <Python.h>

#include <initializer_list>

#include "common/ref.hpp"

namespace common {

// A new str from a UTF-8 literal.
inline Ref str(const char* utf8) { return Ref::steal(PyUnicode_FromString(utf8)); }

// f"{value}": format(value, "").
inline Ref format_field(PyObject* value) { return Ref::steal(PyObject_Format(value, nullptr)); }

// Concatenation of str pieces (each borrowed, each exactly str).
Ref concat(std::initializer_list<PyObject*> pieces);

// Appends piece to an accumulating text; false with an error pending.
bool append(Ref& text, PyObject* piece);
bool append(Ref& text, const char* utf8);

// Calls a str method by name: text.method(*args).
Ref str_method(PyObject* text, const char* method, std::initializer_list<PyObject*> args = {});

}  // namespace common
