/*
 * Supplies the member table, __dict__ accessors and GC functions that heap classes with a
 * DictObject layout share, and creates such classes for a module. An instance owns its dict and a
 * reference to its type, so traversal reports both and deallocation gives both up.
 */
#include "common/heap_type.hpp"

#include <cstddef>

#include "common/ref.hpp"

namespace common {
namespace {

DictObject* as_dict_object(PyObject* self) { return reinterpret_cast<DictObject*>(self); }

}  // namespace

PyMemberDef dict_object_members[] = {
    {"__dictoffset__", T_PYSSIZET, offsetof(DictObject, dict), READONLY, nullptr},
    {"__weaklistoffset__", T_PYSSIZET, offsetof(DictObject, weakrefs), READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

PyGetSetDef dict_object_getset[] = {
    {"__dict__", PyObject_GenericGetDict, PyObject_GenericSetDict, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int dict_object_traverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(Py_TYPE(self));
    Py_VISIT(as_dict_object(self)->dict);
    return 0;
}

int dict_object_clear(PyObject* self) {
    Py_CLEAR(as_dict_object(self)->dict);
    return 0;
}

void dict_object_dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    // Untracked first, so a collection started by the releases below cannot traverse a
    // half-destroyed object.
    PyObject_GC_UnTrack(self);
    if (as_dict_object(self)->weakrefs != nullptr) {
        PyObject_ClearWeakRefs(self);
    }
    dict_object_clear(self);
    type->tp_free(self);
    // Comes last: the type was still needed for tp_free, and this may be its final reference.
    Py_DECREF(type);
}

PyTypeObject* add_heap_type(PyObject* module, PyType_Spec* spec) {
    Ref type = Ref::steal(PyType_FromModuleAndSpec(module, spec, nullptr));
    if (!type) {
        return nullptr;
    }
    if (PyModule_AddType(module, reinterpret_cast<PyTypeObject*>(type.get())) < 0) {
        return nullptr;
    }
    return reinterpret_cast<PyTypeObject*>(type.get());  // the module keeps it alive
}

}  // namespace common
