// Argument parsing for METH_FASTCALL | METH_KEYWORDS functions.
#pragma once

#include <Python.h>

#include <array>
#include <span>

namespace common {

enum class ArgType {
    Any,   // any object
    Str,   // exactly the built-in str
    List,  // exactly the built-in list
};

struct Param {
    const char* name;
    ArgType type = ArgType::Any;
    bool required = true;
};

inline bool has_exact_type(PyObject* value, ArgType type) {
    switch (type) {
        case ArgType::Str: return PyUnicode_CheckExact(value);
        case ArgType::List: return PyList_CheckExact(value);
        case ArgType::Any: break;
    }
    return true;
}

// Binds positional and keyword arguments to `params`, in order. On success
// every slot of `out` holds a borrowed reference, or nullptr for an omitted
// optional parameter. On failure a TypeError naming the function and the
// parameter is set and false is returned. `func` is the name shown in
// messages.
// `names`, when given, holds the parameter names as interned str in the
// same order: keywords spelled in source code are those very objects, so
// most are matched by identity before any text is compared.
bool parse_args(const char* func, std::span<const Param> params,
                PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                std::span<PyObject*> out, PyObject* const* names = nullptr);

// The same with a fixed parameter table, for use in method bodies:
//     static constexpr common::Param params[] = {...};
//     common::BoundArgs<2> a;
//     if (!a.parse("f", params, args, nargs, kwnames)) return nullptr;
template <std::size_t N>
struct BoundArgs {
    std::array<PyObject*, N> values{};

    bool parse(const char* func, const Param (&params)[N], PyObject* const* args,
               Py_ssize_t nargs, PyObject* kwnames, PyObject* const* names = nullptr) {
        // Arguments by position only, the common call, bind in place.
        const Py_ssize_t given = PyVectorcall_NARGS(nargs);
        if (kwnames == nullptr && given <= static_cast<Py_ssize_t>(N)) {
            bool bound = true;
            for (std::size_t i = 0; i < N; ++i) {
                const bool passed = static_cast<Py_ssize_t>(i) < given;
                values[i] = passed ? args[i] : nullptr;
                bound = bound && (passed ? has_exact_type(args[i], params[i].type)
                                         : !params[i].required);
            }
            if (bound) {
                return true;
            }
        }
        return parse_args(func, params, args, nargs, kwnames, values, names);
    }
    PyObject* operator[](std::size_t i) const { return values[i]; }
};

// A function that takes no arguments besides self.
bool expect_no_args(const char* func, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames);

}  // namespace common
