/*
 * Reproduces the two halves of an import statement in C. import_module calls whatever __import__
 * the current builtins hold, with the five arguments the statement passes. import_from then reads
 * one name off the result, falling back from the attribute to sys.modules and finally to an
 * ImportError. Helpers return a null Ref both for "absent" and for "failed", so callers check the
 * pending error to tell the two apart.
 */
#include "common/imports.hpp"

#include "common/call.hpp"

namespace common {
namespace {

Ref builtin_import() {
    PyObject* builtins = PyEval_GetBuiltins();  // borrowed
    if (builtins == nullptr) {
        return {};
    }
    Ref name = Ref::steal(PyUnicode_FromString("__import__"));
    // The lookup returns null without an error for a missing key, so the check below raises only
    // when nothing is pending yet.
    Ref import = name ? Ref::borrow(PyDict_GetItemWithError(builtins, name.get())) : Ref();
    if (!import && !PyErr_Occurred()) {
        PyErr_SetString(PyExc_ImportError, "__import__ not found");
    }
    return import;
}

Ref names_tuple(std::initializer_list<const char*> names) {
    if (names.size() == 0) {
        return Ref::borrow(Py_None);
    }
    Ref tuple = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(names.size())));
    if (!tuple) {
        return {};
    }
    Py_ssize_t i = 0;
    for (const char* name : names) {
        PyObject* item = PyUnicode_FromString(name);
        if (item == nullptr) {
            // Dropping the partly filled tuple is fine: its remaining slots are null, and
            // deallocation skips them.
            return {};
        }
        PyTuple_SET_ITEM(tuple.get(), i++, item);
    }
    return tuple;
}

// sys.modules["{module.__name__}.{name}"], or null without an error when
// it is not there (or the module has no usable name).
Ref registered_submodule(PyObject* module_name, PyObject* name) {
    if (!module_name || !PyUnicode_Check(module_name)) {
        return {};
    }
    // For a module named "pkg" and the name "sub" this looks up "pkg.sub".
    Ref full = Ref::steal(PyUnicode_FromFormat("%U.%U", module_name, name));
    if (!full) {
        return {};
    }
    return Ref::steal(PyImport_GetModule(full.get()));
}

void raise_cannot_import(PyObject* module, PyObject* module_name, PyObject* name) {
    Ref shown_name = module_name != nullptr && PyUnicode_Check(module_name)
                         ? Ref::borrow(module_name)
                         : Ref::steal(PyUnicode_FromString("<unknown module name>"));
    if (!shown_name) {
        return;
    }
    Ref path = PyModule_Check(module) ? Ref::steal(PyModule_GetFilenameObject(module)) : Ref();
    if (!path || !PyUnicode_Check(path.get())) {
        // A module without a file name makes the lookup raise; that error is dropped so the
        // ImportError takes its place, with "unknown location" as the path.
        PyErr_Clear();
        path.reset();
    }
    Ref message = path ? Ref::steal(PyUnicode_FromFormat("cannot import name %R from %R (%S)",
                                                         name, shown_name.get(), path.get()))
                       : Ref::steal(PyUnicode_FromFormat(
                             "cannot import name %R from %R (unknown location)", name,
                             shown_name.get()));
    if (!message) {
        return;
    }
    PyObject* name_attribute =
        module_name != nullptr && PyUnicode_Check(module_name) ? module_name : nullptr;
    PyErr_SetImportError(message.get(), name_attribute, path.get());
}

}  // namespace

Ref import_module(PyObject* globals, const char* name,
                  std::initializer_list<const char*> fromlist, long level) {
    Ref import = builtin_import();
    Ref module_name = Ref::steal(PyUnicode_FromString(name));
    Ref names = names_tuple(fromlist);
    Ref level_number = Ref::steal(PyLong_FromLong(level));
    if (!import || !module_name || !names || !level_number) {
        return {};
    }
    PyObject* scope = globals != nullptr ? globals : Py_None;
    return call(import.get(), {module_name.get(), scope, Py_None, names.get(), level_number.get()});
}

Ref import_from(PyObject* module, const char* name) {
    Ref value = get_attr(module, name);
    if (value || !PyErr_ExceptionMatches(PyExc_AttributeError)) {
        // Errors other than AttributeError go to the caller unchanged, as only a missing attribute
        // may lead to the sys.modules fallback.
        return value;
    }
    PyErr_Clear();
    Ref attribute = Ref::steal(PyUnicode_FromString(name));
    if (!attribute) {
        return {};
    }
    Ref module_name = get_attr(module, "__name__");
    if (!module_name) {
        // The name stays null, which registered_submodule answers with null and
        // raise_cannot_import with a placeholder.
        PyErr_Clear();
    }
    Ref submodule = registered_submodule(module_name.get(), attribute.get());
    if (submodule || PyErr_Occurred()) {
        return submodule;
    }
    raise_cannot_import(module, module_name.get(), attribute.get());
    return {};
}

}  // namespace common
