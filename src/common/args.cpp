/*
 * Sorts the arguments of a vectorcall into one slot per declared parameter, or sets a TypeError.
 * parse_args clears the slots, fills the leading ones by position, has bind_keywords fill others
 * by name, and ends with check_required_and_types. A null slot means "not given" throughout: that
 * is how a repeated argument and a missing required one are noticed, so the clearing must come
 * first. The slots borrow the caller's references.
 */
#include "common/args.hpp"

namespace common {
namespace {

const char* type_label(ArgType type) {
    switch (type) {
        case ArgType::Str: return "str";
        case ArgType::List: return "list";
        case ArgType::Any: break;
    }
    return "object";
}


// Callers mostly pass keywords in parameter order, so the expected
// position is tried first.
Py_ssize_t find_param(std::span<const Param> params, PyObject* keyword, std::size_t expected,
                      PyObject* const* names) {
    if (names != nullptr) {
        if (expected < params.size() && names[expected] == keyword) {
            return static_cast<Py_ssize_t>(expected);
        }
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (names[i] == keyword) {
                return static_cast<Py_ssize_t>(i);
            }
        }
    }
    // Reached with `names` too when identity found nothing: an equal str built at run time can be
    // a different object, so its text still has to be compared.
    if (expected < params.size() &&
        PyUnicode_CompareWithASCIIString(keyword, params[expected].name) == 0) {
        return static_cast<Py_ssize_t>(expected);
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (PyUnicode_CompareWithASCIIString(keyword, params[i].name) == 0) {
            return static_cast<Py_ssize_t>(i);
        }
    }
    return -1;
}

bool bind_keywords(const char* func, std::span<const Param> params,
                   PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                   std::span<PyObject*> out, PyObject* const* names) {
    const Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < nkw; ++k) {
        PyObject* keyword = PyTuple_GET_ITEM(kwnames, k);
        // Keyword values follow the positional ones in `args`. For f(a, b, c) called as f(1, b=2,
        // c=3), nargs is 1, so b is tried at 1 + 0 and c at 1 + 1, both matching at once.
        const Py_ssize_t index =
            find_param(params, keyword, static_cast<std::size_t>(nargs + k), names);
        if (index < 0) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'",
                         func, keyword);
            return false;
        }
        if (out[index] != nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'",
                         func, params[index].name);
            return false;
        }
        out[index] = args[nargs + k];
    }
    return true;
}

bool check_required_and_types(const char* func, std::span<const Param> params,
                              std::span<PyObject*> out) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Param& param = params[i];
        if (out[i] == nullptr) {
            if (param.required) {
                PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s' (pos %zu)",
                             func, param.name, i + 1);
                return false;
            }
            // An omitted optional parameter stays null and must skip the type check, which may
            // read the type of the object.
            continue;
        }
        if (!has_exact_type(out[i], param.type)) {
            PyErr_Format(PyExc_TypeError, "%s() argument '%s' must be %s, not %s", func,
                         param.name, type_label(param.type), Py_TYPE(out[i])->tp_name);
            return false;
        }
    }
    return true;
}

}  // namespace

bool parse_args(const char* func, std::span<const Param> params, PyObject* const* args,
                Py_ssize_t nargs, PyObject* kwnames, std::span<PyObject*> out,
                PyObject* const* names) {
    // The count may carry PY_VECTORCALL_ARGUMENTS_OFFSET in its top bit. Left in, it would turn
    // the signed count negative, slip past the limit below and spoil the args[nargs + k] index.
    nargs = PyVectorcall_NARGS(nargs);
    const auto max = static_cast<Py_ssize_t>(params.size());
    if (nargs > max) {
        PyErr_Format(PyExc_TypeError, "%s() takes at most %zd argument%s (%zd given)", func,
                     max, max == 1 ? "" : "s", nargs);
        return false;
    }
    for (auto& slot : out) {
        slot = nullptr;
    }
    for (Py_ssize_t i = 0; i < nargs; ++i) {
        out[i] = args[i];
    }
    if (kwnames != nullptr && !bind_keywords(func, params, args, nargs, kwnames, out, names)) {
        return false;
    }
    return check_required_and_types(func, params, out);
}

// With an empty table the limit is 0, so one positional argument already fails, and a keyword
// matches no parameter and is reported as unexpected.
bool expect_no_args(const char* func, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames) {
    return parse_args(func, {}, args, nargs, kwnames, {});
}

}  // namespace common
