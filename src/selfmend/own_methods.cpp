#include "selfmend/own_methods.hpp"

#include <cstddef>

#include "common/call.hpp"
#include "common/heap_type.hpp"

namespace selfmend {

int is_own_method(const State& s, PyObject* self, Name name) {
    PyTypeObject* type = Py_TYPE(self);
    PyObject* own = s.own_methods[name];
    if (own == nullptr || type->tp_getattro != PyObject_GenericGetAttr ||
        type->tp_dictoffset != offsetof(common::DictObject, dict) ||
        _PyType_Lookup(type, s[name]) != own) {
        return 0;
    }
    // A method descriptor is not a data descriptor: the instance dict wins.
    PyObject* dict = reinterpret_cast<common::DictObject*>(self)->dict;
    if (dict == nullptr) {
        return 1;
    }
    const int shadowed = PyDict_Contains(dict, s[name]);
    return shadowed < 0 ? -1 : !shadowed;
}

common::Ref own_attribute(const State& s, PyObject* self, Name name) {
    PyTypeObject* type = Py_TYPE(self);
    PyObject* dict = reinterpret_cast<common::DictObject*>(self)->dict;
    if (type->tp_getattro == PyObject_GenericGetAttr &&
        type->tp_dictoffset == offsetof(common::DictObject, dict) && dict != nullptr &&
        _PyType_Lookup(type, s[name]) == nullptr) {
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

common::Ref call_step(const State& s, PyObject* self, Name name, Method own,
                      std::span<PyObject* const> values, PyObject* kwnames) {
    const int direct = is_own_method(s, self, name);
    if (direct < 0) {
        return {};
    }
    if (direct > 0) {
        // The depth check a call through the method object makes.
        if (Py_EnterRecursiveCall(" while calling a Python object")) {
            return {};
        }
        common::Ref result = common::Ref::steal(
            own(self, values.data(), static_cast<Py_ssize_t>(values.size()), nullptr));
        Py_LeaveRecursiveCall();
        return result;
    }
    return common::call_method_kw(self, s[name], values, kwnames);
}

}  // namespace selfmend
