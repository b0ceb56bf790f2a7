/*
 * Moves exceptions between the interpreter's pending state and owned references, with one path for
 * 3.12 and later and one for older versions. catch_matching tests the pending exception and takes
 * it through take_pending, and ExceptBlock adds the swap of the handled exception for the life of
 * a scope.
 */
#include "common/errors.hpp"

namespace common {

Ref take_pending() {
#if PY_VERSION_HEX >= 0x030C0000
    return Ref::steal(PyErr_GetRaisedException());
#else
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback != nullptr && value != nullptr) {
        // PyErr_Fetch hands the traceback over separately; unless attached to the value here, it
        // would be lost with the release below.
        PyException_SetTraceback(value, traceback);
    }
    Py_XDECREF(type);
    Py_XDECREF(traceback);
    return Ref::steal(value);
#endif
}

void restore_pending(Ref error) {
    if (!error) {
        return;
    }
#if PY_VERSION_HEX >= 0x030C0000
    PyErr_SetRaisedException(error.release());
#else
    PyObject* type = Py_NewRef(reinterpret_cast<PyObject*>(Py_TYPE(error.get())));
    PyObject* traceback = PyException_GetTraceback(error.get());
    PyErr_Restore(type, error.release(), traceback);
#endif
}

Ref catch_matching(PyObject* classes) {
    if (!PyErr_ExceptionMatches(classes)) {
        return {};
    }
    return take_pending();
}

Ref catch_exception() { return catch_matching(PyExc_Exception); }

ExceptBlock::ExceptBlock(PyObject* classes) : error_(catch_matching(classes)) {
    if (error_) {
        previous_ = Ref::steal(PyErr_GetHandledException());
        PyErr_SetHandledException(error_.get());
    }
}

ExceptBlock::~ExceptBlock() {
    if (error_) {
        PyErr_SetHandledException(previous_.get());
    }
}

}  // namespace common
