// An ordinary heap class whose instances keep their attributes in a
// __dict__, support weak references and take part in cyclic GC.
#pragma once

#include <Python.h>
#include <structmember.h>

namespace common {

// Instance layout shared by such classes.
struct DictObject {
    PyObject_HEAD
    PyObject* dict;
    PyObject* weakrefs;
};

int dict_object_traverse(PyObject* self, visitproc visit, void* arg);
int dict_object_clear(PyObject* self);
void dict_object_dealloc(PyObject* self);

// Slot entries to splice into a PyType_Slot table: members for
// __dictoffset__ / __weakrefoffset__, the __dict__ getter/setter, and the
// GC trio above.
extern PyMemberDef dict_object_members[];
extern PyGetSetDef dict_object_getset[];

#define COMMON_DICT_OBJECT_SLOTS_WITH_DEALLOC(dealloc)                 \
    {Py_tp_members, common::dict_object_members},                      \
    {Py_tp_getset, common::dict_object_getset},                        \
    {Py_tp_traverse, reinterpret_cast<void*>(common::dict_object_traverse)}, \
    {Py_tp_clear, reinterpret_cast<void*>(common::dict_object_clear)}, \
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},                 \
    {Py_tp_new, reinterpret_cast<void*>(PyType_GenericNew)}

#define COMMON_DICT_OBJECT_SLOTS COMMON_DICT_OBJECT_SLOTS_WITH_DEALLOC(common::dict_object_dealloc)

inline constexpr unsigned long dict_object_flags =
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;

// Creates the class from spec for module and binds it in the module under
// its short name. Returns a borrowed pointer to the class, or null.
PyTypeObject* add_heap_type(PyObject* module, PyType_Spec* spec);

}  // namespace common
