/*
 * Wraps look-ups and calls on Python objects so that owned results come back in a Ref; a call that
 * returns a null Ref leaves an exception pending. call_kw, call_method_kw and call_loaded_kw share
 * call_on_stack, which lays the arguments out in a CallStack and runs the vectorcall function it
 * is handed. load_method and call_loaded_kw work as a pair: the first finds out whether obj must
 * be passed along, the second acts on that.
 */
#include "common/call.hpp"

#include <algorithm>

#include "common/cpython_private.hpp"

namespace common {

Ref get_attr(PyObject* obj, const char* name) {
    return Ref::steal(PyObject_GetAttrString(obj, name));
}

int lookup_attr(PyObject* obj, PyObject* name, Ref& value) {
    PyObject* found = nullptr;
    const int result = cpython_private::lookup_attr(obj, name, &found);
    value = Ref::steal(found);
    return result;
}

PyObject* class_attribute(PyObject* obj, PyObject* name) {
    PyTypeObject* type = Py_TYPE(obj);
    // A class with its own __getattribute__ or __getattr__ has another tp_getattro, and its dicts
    // alone would not tell what obj.name gives.
    if (type->tp_getattro != PyObject_GenericGetAttr) {
        return nullptr;
    }
    PyObject* found = cpython_private::type_lookup(type, name);
    if (found == nullptr) {
        return nullptr;
    }
    Ref dict;
    const int has_dict = cpython_private::instance_dict(obj, dict);
    // A has_dict of 0 or -1 carries over unchanged, so only 0 lets the class decide. A data
    // descriptor would win over the instance dict, but null is still a correct answer then: it
    // just sends the caller to the ordinary look-up.
    const int shadowed = has_dict > 0 ? PyDict_Contains(dict.get(), name) : has_dict;
    if (shadowed != 0) {
        if (shadowed < 0) {
            PyErr_Clear();  // not decided here; the ordinary look-up will say
        }
        return nullptr;
    }
    return found;
}

int has_attr(PyObject* obj, PyObject* name) {
    Ref value;
    return lookup_attr(obj, name, value);
}

Ref get_attr_or_none(PyObject* obj, PyObject* name) {
    Ref value;
    const int found = lookup_attr(obj, name, value);
    if (found == 0) {
        return Ref::borrow(Py_None);
    }
    // Either the attribute, or null with the look-up's error still pending. A stored None and a
    // missing attribute look the same to the caller.
    return value;
}

CallStack::CallStack(std::size_t size) noexcept : data_(inline_) {
    if (size > inline_size) {
        data_ = static_cast<PyObject**>(PyMem_Malloc(size * sizeof(PyObject*)));
        if (data_ == nullptr) {
            PyErr_NoMemory();
        }
    }
}

CallStack::~CallStack() {
    // After a failed allocation data_ is null, which PyMem_Free accepts and ignores.
    if (data_ != inline_) {
        PyMem_Free(data_);
    }
}

namespace {

// `vectorcall(args, nargsf)` over obj (unless null) and then the values,
// the last of them by keyword when kwnames is given. Slot 0 of the array
// stays free so the callee may use PY_VECTORCALL_ARGUMENTS_OFFSET.
template <typename Vectorcall>
Ref call_on_stack(PyObject* obj, std::span<PyObject* const> values, PyObject* kwnames,
                  Vectorcall vectorcall) {
    // Slot 0 is the spare one and obj, if passed, takes slot 1. The inline array of 14 thus holds
    // 12 values beside obj, or 13 without it.
    const std::size_t first = obj != nullptr ? 2 : 1;
    CallStack stack(first + values.size());
    if (!stack.ok()) {
        return {};
    }
    if (obj != nullptr) {
        stack.data()[1] = obj;
    }
    std::copy(values.begin(), values.end(), stack.data() + first);
    const std::size_t keywords = kwnames != nullptr ? PyTuple_GET_SIZE(kwnames) : 0;
    // The callee counts obj as positional but not the keyword values. With obj and three values,
    // one of them by keyword, this is 2 - 1 + 3 - 1 = 3.
    const std::size_t positional = first - 1 + values.size() - keywords;
    return Ref::steal(vectorcall(stack.data() + 1, positional | PY_VECTORCALL_ARGUMENTS_OFFSET));
}

}  // namespace

Ref call_kw(PyObject* callable, std::span<PyObject* const> values, PyObject* kwnames) {
    return call_on_stack(nullptr, values, kwnames, [&](PyObject* const* args, std::size_t nargsf) {
        return PyObject_Vectorcall(callable, args, nargsf, kwnames);
    });
}

Ref call_method_kw(PyObject* obj, PyObject* name, std::span<PyObject* const> values,
                   PyObject* kwnames) {
    return call_on_stack(obj, values, kwnames, [&](PyObject* const* args, std::size_t nargsf) {
        return PyObject_VectorcallMethod(name, args, nargsf, kwnames);
    });
}

LoadedMethod load_method(PyObject* obj, PyObject* name) {
    LoadedMethod method;
    PyObject* found = nullptr;
    // On failure `unbound` is false and `callable` null. Test `callable` before handing the result
    // to call_loaded_kw, which does not.
    method.unbound = cpython_private::load_method(obj, name, &found) == 1;
    method.callable = Ref::steal(found);
    return method;
}

Ref call_loaded_kw(const LoadedMethod& method, PyObject* obj, std::span<PyObject* const> values,
                   PyObject* kwnames) {
    PyObject* callable = method.callable.get();
    // A bound method already carries its object, so obj goes in front only for an unbound
    // function; otherwise it would arrive twice.
    return call_on_stack(method.unbound ? obj : nullptr, values, kwnames,
                         [&](PyObject* const* args, std::size_t nargsf) {
                             return PyObject_Vectorcall(callable, args, nargsf, kwnames);
                         });
}

Ref call_named(PyObject* callable, std::initializer_list<PyObject*> args,
               std::initializer_list<Keyword> kwargs) {
    CallStack values(args.size() + kwargs.size());
    Ref kwnames = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(kwargs.size())));
    if (!values.ok() || !kwnames) {
        return {};
    }
    std::copy(args.begin(), args.end(), values.data());
    Py_ssize_t i = 0;
    for (const auto& [name, value] : kwargs) {
        PyObject* key = PyUnicode_InternFromString(name);
        if (key == nullptr) {
            return {};
        }
        // The tuple takes over the reference to key, so an early return frees the names made so
        // far along with it.
        PyTuple_SET_ITEM(kwnames.get(), i, key);
        values.data()[args.size() + i++] = value;
    }
    return call_kw(callable, std::span(values.data(), args.size() + kwargs.size()),
                   kwargs.size() != 0 ? kwnames.get() : nullptr);
}

Ref call_method(PyObject* obj, const char* name, std::initializer_list<PyObject*> args) {
    Ref method = get_attr(obj, name);
    return method ? call(method.get(), args) : Ref{};
}

Ref get_item(PyObject* mapping, PyObject* key) {
    // Exact dicts only: a subclass may define __getitem__ or __missing__, which the direct look-up
    // would bypass.
    if (PyDict_CheckExact(mapping)) {
        Ref value = Ref::borrow(PyDict_GetItemWithError(mapping, key));
        // Null without an error means the key is absent. An error already set, such as for an
        // unhashable key, is kept.
        if (!value && !PyErr_Occurred()) {
            PyErr_SetObject(PyExc_KeyError, key);
        }
        return value;
    }
    return Ref::steal(PyObject_GetItem(mapping, key));
}

bool print_line(PyObject* builtins, PyObject* print_name, PyObject* text) {
    // Held for the call: a print that rebinds builtins.print must not free itself.
    Ref print = Ref::borrow(PyDict_GetItemWithError(builtins, print_name));
    if (!print) {
        if (!PyErr_Occurred()) {
            PyErr_SetString(PyExc_NameError, "name 'print' is not defined");
        }
        return false;
    }
    // The object print returns is dropped here; false means the call raised and its exception is
    // pending.
    return static_cast<bool>(call(print.get(), {text}));
}

}  // namespace common
