// os.getenv(name, default) is os.environ.get(name, default). While
// os.environ is the os module's own mapping class, unchanged, that get
// runs os's __getitem__: self._data[self.encodekey(key)], then
// self.decodevalue(value), a missing key answered by the default. The same
// steps are made here, with the same attribute reads and calls, but a
// missing variable costs a dict probe instead of two raised KeyErrors.
#include "selfmend/environment.hpp"

#include "common/call.hpp"

namespace selfmend {
namespace {

using common::Ref;

// Whether os's own steps answer environ.get: the class is os's own, as
// imported, with its get and __getitem__, and nothing on the class
// intercepts the three attributes those steps read.
bool has_own_class(const State& s, PyObject* environ) {
    PyTypeObject* type = Py_TYPE(environ);
    return reinterpret_cast<PyObject*>(type) == s[Held::environ_class] &&
           type->tp_getattro == PyObject_GenericGetAttr &&
           _PyType_Lookup(type, s[Name::__getitem__]) == s[Held::environ_getitem] &&
           _PyType_Lookup(type, s[Name::_data]) == nullptr &&
           _PyType_Lookup(type, s[Name::encodekey]) == nullptr &&
           _PyType_Lookup(type, s[Name::decodevalue]) == nullptr;
}

// environ.get, as the call reads it, is the class's own get bound to it.
bool is_own_get(const State& s, PyObject* environ, PyObject* get) {
    return PyMethod_Check(get) && PyMethod_GET_SELF(get) == environ &&
           PyMethod_GET_FUNCTION(get) == s[Held::environ_get];
}

// True when the pending error is a KeyError, which the lookup answers
// with the default; it is then cleared.
bool clear_key_error() {
    if (!PyErr_ExceptionMatches(PyExc_KeyError)) {
        return false;
    }
    PyErr_Clear();
    return true;
}

Ref own_lookup(const State& s, PyObject* environ, PyObject* name, PyObject* fallback) {
    Ref data = common::get_attr(environ, s[Name::_data]);
    Ref encode = data ? common::get_attr(environ, s[Name::encodekey]) : Ref{};
    Ref key = encode ? common::call(encode.get(), {name}) : Ref{};
    Ref value;
    if (key && PyDict_CheckExact(data.get())) {
        value = Ref::borrow(PyDict_GetItemWithError(data.get(), key.get()));
        if (!value && !PyErr_Occurred()) {
            return Ref::borrow(fallback);
        }
    } else if (key) {
        value = Ref::steal(PyObject_GetItem(data.get(), key.get()));
    }
    if (!value) {
        // A KeyError from encoding or from the mapping means "absent".
        return data && clear_key_error() ? Ref::borrow(fallback) : Ref{};
    }
    Ref decode = common::get_attr(environ, s[Name::decodevalue]);
    return decode ? common::call(decode.get(), {value.get()}) : Ref{};
}

}  // namespace

Ref environment_value(const State& s, PyObject* name, PyObject* fallback) {
    Ref environ = common::get_attr(s[Held::os_module], s[Name::environ]);
    if (!environ) {
        return {};
    }
    if (!has_own_class(s, environ.get())) {
        return common::call_method(environ.get(), s[Name::get], {name, fallback});
    }
    // Read once, as the call would read it (an instance attribute wins).
    Ref get = common::get_attr(environ.get(), s[Name::get]);
    if (!get) {
        return {};
    }
    if (is_own_get(s, environ.get(), get.get())) {
        return own_lookup(s, environ.get(), name, fallback);
    }
    return common::call(get.get(), {name, fallback});
}

}  // namespace selfmend
