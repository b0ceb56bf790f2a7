// Every use of the interpreter's private API, in one place. Each wrapper
// names what it uses, the versions it is known to hold on (their headers
// read), why it is used, and the public, documented fallback.
//
// The portable build (CMake option TERVANA_PORTABLE, which defines
// TERVANA_PORTABLE) takes only the fallbacks. So does any interpreter newer
// than the newest one these wrappers were checked against: private API may
// change without notice there.
#pragma once

#include <Python.h>

#include <cstdint>

#include "common/ref.hpp"

// The newest interpreter whose headers were read for the wrappers below.
#define TERVANA_NEWEST_CHECKED_PYTHON 0x030F0000  // 3.15

#if defined(TERVANA_PORTABLE) || PY_VERSION_HEX >= TERVANA_NEWEST_CHECKED_PYTHON + 0x00010000
#define TERVANA_PUBLIC_API_ONLY 1
#else
#define TERVANA_PUBLIC_API_ONLY 0
#endif

namespace common::cpython_private {

// Whether this build uses only public API (the portable build).
inline constexpr bool public_api_only = TERVANA_PUBLIC_API_ONLY != 0;

// What `name` resolves to on `type` and its bases (the MRO), without
// calling descriptors: a borrowed reference, or null with no error pending.
// _PyType_Lookup: 3.11-3.15 (cpython/object.h). The interpreter's own
// attribute look-up, served from its per-type method cache.
// Fallback: each class's dict along tp_mro (PyType_GetDict from 3.12 on,
// where static built-in types keep their dict outside tp_dict).
inline PyObject* type_lookup(PyTypeObject* type, PyObject* name) {
#if !TERVANA_PUBLIC_API_ONLY
    return _PyType_Lookup(type, name);
#else
    PyObject* mro = type->tp_mro;
    if (mro == nullptr) {
        return nullptr;
    }
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(mro); ++i) {
        auto* base = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, i));
#if PY_VERSION_HEX >= 0x030C0000
        Ref dict = Ref::steal(PyType_GetDict(base));
#else
        Ref dict = Ref::borrow(base->tp_dict);
#endif
        if (!dict) {
            continue;
        }
        // Borrowed from the class's dict, which the class keeps alive.
        PyObject* found = PyDict_GetItemWithError(dict.get(), name);
        if (found != nullptr) {
            return found;
        }
        if (PyErr_Occurred()) {
            PyErr_Clear();  // as the interpreter's look-up does
            return nullptr;
        }
    }
    return nullptr;
#endif
}

// obj's instance dict: 1 with `dict` set, 0 when obj has none (yet), -1
// with an error pending. For objects whose class uses the generic
// attribute look-up.
// _PyObject_GetDictPtr: 3.11-3.15 (cpython/object.h). Reads the dict slot
// without the __dict__ descriptor.
// Fallback: PyObject_GenericGetDict, which makes the dict when the object
// has room for one but none yet.
inline int instance_dict(PyObject* obj, Ref& dict) {
#if !TERVANA_PUBLIC_API_ONLY
    PyObject** slot = _PyObject_GetDictPtr(obj);
    if (slot == nullptr || *slot == nullptr) {
        return 0;
    }
    dict = Ref::borrow(*slot);
    return 1;
#else
    dict = Ref::steal(PyObject_GenericGetDict(obj, nullptr));
    if (dict) {
        return 1;
    }
    if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();  // the object has no instance dict
        return 0;
    }
    return -1;
#endif
}

// getattr(obj, name) without the AttributeError a missing attribute would
// build: 1 with `value` set, 0 when missing, -1 with an error pending.
// 3.13 made it public as PyObject_GetOptionalAttr.
// _PyObject_LookupAttr: 3.7-3.12 (exported, cpython/object.h).
// Fallback: PyObject_GetAttr, the AttributeError cleared.
inline int lookup_attr(PyObject* obj, PyObject* name, PyObject** value) {
#if PY_VERSION_HEX >= 0x030D0000
    return PyObject_GetOptionalAttr(obj, name, value);
#elif !TERVANA_PUBLIC_API_ONLY
    return _PyObject_LookupAttr(obj, name, value);
#else
    *value = PyObject_GetAttr(obj, name);
    if (*value != nullptr) {
        return 1;
    }
    if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
        return 0;
    }
    return -1;
#endif
}

// Loads obj.name for a call as the interpreter does: 1 when `*method` is
// a plain function of obj's class to be called with obj first (no bound
// method made), 0 when it is obj.name itself; null `*method` with the
// error pending on failure.
// _PyObject_GetMethod: 3.7-3.12 exported; 3.13 moved it to the internal
// headers (not exported for extensions).
// Fallback: PyObject_GetAttr (a bound method where there is one).
inline int load_method(PyObject* obj, PyObject* name, PyObject** method) {
#if PY_VERSION_HEX < 0x030D0000 && !TERVANA_PUBLIC_API_ONLY
    return _PyObject_GetMethod(obj, name, method);
#else
    *method = PyObject_GetAttr(obj, name);
    return 0;
#endif
}

// A number that changes whenever `dict` changes, or 0 when unknown (then
// nothing read from the dict may be remembered).
// PyDictObject.ma_version_tag: 3.6-3.13 (deprecated in 3.12, gone in 3.14).
// Used on 3.11 only, which has no dict watchers (namespace_version.hpp
// watches the namespace on 3.12+, public API).
// Fallback: 0, so every read is made again.
inline std::uint64_t dict_version(PyObject* dict) {
#if PY_VERSION_HEX < 0x030C0000 && !TERVANA_PUBLIC_API_ONLY
    return reinterpret_cast<PyDictObject*>(dict)->ma_version_tag;
#else
    (void)dict;
    return 0;
#endif
}

}  // namespace common::cpython_private
