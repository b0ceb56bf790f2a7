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

// The pending exception, normalized and with its traceback, taken so that
// nothing is pending after; null when nothing was.
Ref take_pending();

// Makes `error`, an exception taken by take_pending, pending again.
void restore_pending(Ref error);

// The body of an `except` clause, as a scope. Constructed with an
// exception pending, it takes the exception when it matches (the
// Exception family by default) and makes it the handled exception, so
// sys.exc_info() in code called meanwhile and the __context__ of an error
// raised meanwhile are what a Python `except` block gives; the previous
// handled exception comes back when the scope ends. When the exception
// does not match it stays pending and the scope tests false.
class ExceptBlock {
public:
    explicit ExceptBlock(PyObject* classes = PyExc_Exception);
    ~ExceptBlock();
    ExceptBlock(const ExceptBlock&) = delete;
    ExceptBlock& operator=(const ExceptBlock&) = delete;

    explicit operator bool() const noexcept { return static_cast<bool>(error_); }
    PyObject* error() const noexcept { return error_.get(); }

private:
    Ref error_;
    Ref previous_;
};

}  // namespace common
