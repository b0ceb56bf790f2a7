// Catching "the Exception family" the way `except Exception as e:` does.
#pragma once

#include <Python.h>

#include "common/ref.hpp"

namespace common {

// With an exception pending: if it belongs to the Exception family, clears
// it and returns the exception object; otherwise (KeyboardInterrupt,
// SystemExit, GeneratorExit, ...) leaves it pending and returns a null Ref.
Ref catch_exception();

// Same, limited to the given exception classes (a class or a tuple).
Ref catch_matching(PyObject* classes);

// The str() of an exception caught above; null with an error pending if
// str() itself fails.
inline Ref exception_text(PyObject* exc) { return Ref::steal(PyObject_Str(exc)); }

}  // namespace common
