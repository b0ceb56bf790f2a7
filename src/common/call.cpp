#include "common/call.hpp"

#include <vector>

namespace common {

Ref get_attr(PyObject* obj, const char* name) {
    return Ref::steal(PyObject_GetAttrString(obj, name));
}

int has_attr(PyObject* obj, const char* name) {
    Ref value = get_attr(obj, name);
    if (value) {
        return 1;
    }
    if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
        return 0;
    }
    return -1;
}

Ref get_attr_or_none(PyObject* obj, const char* name) {
    Ref value = get_attr(obj, name);
    if (!value && PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
        return Ref::borrow(Py_None);
    }
    return value;
}

Ref call(PyObject* callable, std::span<PyObject* const> args, std::span<const Keyword> kwargs) {
    // Slot 0 stays free so the callee may use PY_VECTORCALL_ARGUMENTS_OFFSET.
    std::vector<PyObject*> stack;
    stack.reserve(1 + args.size() + kwargs.size());
    stack.push_back(nullptr);
    stack.insert(stack.end(), args.begin(), args.end());
    Ref kwnames;
    if (kwargs.size() != 0) {
        kwnames = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(kwargs.size())));
        if (!kwnames) {
            return {};
        }
        Py_ssize_t i = 0;
        for (const auto& [name, value] : kwargs) {
            PyObject* key = PyUnicode_InternFromString(name);
            if (key == nullptr) {
                return {};
            }
            PyTuple_SET_ITEM(kwnames.get(), i++, key);
            stack.push_back(value);
        }
    }
    const auto nargs = static_cast<std::size_t>(args.size()) | PY_VECTORCALL_ARGUMENTS_OFFSET;
    return Ref::steal(PyObject_Vectorcall(callable, stack.data() + 1, nargs, kwnames.get()));
}

Ref call_method(PyObject* obj, const char* name, std::span<PyObject* const> args,
                std::span<const Keyword> kwargs) {
    Ref method = get_attr(obj, name);
    if (!method) {
        return {};
    }
    return call(method.get(), args, kwargs);
}

bool print_line(PyObject* text) {
    PyObject* builtins = PyEval_GetBuiltins();  // borrowed
    if (builtins == nullptr) {
        return false;
    }
    // Held for the call: a print that rebinds builtins.print must not free itself.
    Ref print = Ref::borrow(PyDict_GetItemString(builtins, "print"));
    if (!print) {
        PyErr_SetString(PyExc_NameError, "name 'print' is not defined");
        return false;
    }
    return static_cast<bool>(call(print.get(), {text}));
}

bool print_line(const char* text) {
    Ref line = Ref::steal(PyUnicode_FromString(text));
    return line && print_line(line.get());
}

}  // namespace common
