#include "selfmend/own_methods.hpp"

#include <cstddef>

#include "common/call.hpp"
#include "common/cpython_private.hpp"
#include "common/heap_type.hpp"

namespace selfmend {

bool type_lookup_gives(const State& s, PyTypeObject* type, Name name, PyObject* expected) {
    return common::cpython_private::type_lookup(type, s[name]) == expected;
}

namespace {

// Whether the manager's class keeps generic attribute access (reading,
// or writing) over the instance dict: subclasses may replace either.
bool plain_attributes(PyTypeObject* type, getattrofunc getattro, setattrofunc setattro) {
    return (getattro == nullptr || type->tp_getattro == getattro) &&
           (setattro == nullptr || type->tp_setattro == setattro) &&
           type->tp_dictoffset == offsetof(common::DictObject, dict);
}

PyObject* instance_dict(PyObject* self) {
    return reinterpret_cast<common::DictObject*>(self)->dict;
}

}  // namespace

int is_own_method(const State& s, PyObject* self, Name name) {
    PyTypeObject* type = Py_TYPE(self);
    PyObject* own = s.own_methods[name];
    if (own == nullptr || !plain_attributes(type, PyObject_GenericGetAttr, nullptr) ||
        !type_lookup_gives(s, type, name, own)) {
        return 0;
    }
    // A method descriptor is not a data descriptor: the instance dict wins.
    PyObject* dict = instance_dict(self);
    if (dict == nullptr) {
        return 1;
    }
    const int shadowed = PyDict_Contains(dict, s[name]);
    return shadowed < 0 ? -1 : !shadowed;
}

common::Ref own_attribute(const State& s, PyObject* self, Name name) {
    const bool plain = plain_attributes(Py_TYPE(self), PyObject_GenericGetAttr, nullptr);
    PyObject* dict = plain ? instance_dict(self) : nullptr;
    if (dict != nullptr && type_lookup_gives(s, Py_TYPE(self), name, nullptr)) {
        PyObject* value = PyDict_GetItemWithError(dict, s[name]);
        if (value != nullptr) {
            return common::Ref::borrow(value);
        }
        if (PyErr_Occurred()) {
            return {};
        }
    }
    return common::get_attr(self, s[name]);
}

bool set_own_attribute(const State& s, PyObject* self, Name name, PyObject* value) {
    const bool plain = plain_attributes(Py_TYPE(self), nullptr, PyObject_GenericSetAttr);
    PyObject* dict = plain ? instance_dict(self) : nullptr;
    if (dict != nullptr && type_lookup_gives(s, Py_TYPE(self), name, nullptr)) {
        return PyDict_SetItem(dict, s[name], value) == 0;
    }
    return PyObject_SetAttr(self, s[name], value) == 0;
}

common::Ref call_step(const State& s, PyObject* self, Name name, Method own,
                      std::span<PyObject* const> values, PyObject* kwnames) {
    const int direct = is_own_method(s, self, name);
    if (direct < 0) {
        return {};
    }
    if (direct > 0) {
        // No depth check of its own, unlike a call through the method
        // object: the class's steps call each other in a fixed chain a few
        // calls deep, and every call back into Python code is checked
        // where it enters the interpreter.
        return common::Ref::steal(
            own(s, self, values.data(), static_cast<Py_ssize_t>(values.size()), nullptr));
    }
    return common::call_method_kw(self, s[name], values, kwnames);
}

}  // namespace selfmend
