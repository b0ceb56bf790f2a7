// Calls on interpreter objects by attribute and method name. Names are str
// objects built once (module state); the `const char*` forms are for code
// that runs once, such as module set-up.
#pragma once

#include <Python.h>

#include <cstddef>
#include <initializer_list>
#include <span>
#include <utility>

#include "common/ref.hpp"

namespace common {

// obj.name
inline Ref get_attr(PyObject* obj, PyObject* name) {
    return Ref::steal(PyObject_GetAttr(obj, name));
}
Ref get_attr(PyObject* obj, const char* name);

// getattr(obj, name) without building the AttributeError that a missing
// attribute would raise: 1 with `value` set, 0 when missing (no error
// pending), -1 with another error pending. The same look-up hasattr() and
// getattr() with a default make.
int lookup_attr(PyObject* obj, PyObject* name, Ref& value);

// What obj.name finds on obj's class, when the ordinary look-up reaches
// it: obj's class uses the generic attribute look-up and obj's own dict
// does not hold the name. A borrowed reference, or null (nothing pending)
// when the class alone does not decide. For a function found this way,
// obj.name is that function bound to obj.
PyObject* class_attribute(PyObject* obj, PyObject* name);

// hasattr(obj, name): 1, 0, or -1 with an error pending.
int has_attr(PyObject* obj, PyObject* name);

// getattr(obj, name, None) as a new reference; null Ref on other errors.
Ref get_attr_or_none(PyObject* obj, PyObject* name);

// The pointer array of one vectorcall: `front` free slots, then the
// arguments. Small calls stay on the C stack; a longer one takes
// interpreter memory and sets MemoryError when there is none.
class CallStack {
public:
    explicit CallStack(std::size_t size) noexcept;
    ~CallStack();
    CallStack(const CallStack&) = delete;
    CallStack& operator=(const CallStack&) = delete;

    // False with MemoryError set when the array could not be had.
    bool ok() const noexcept { return data_ != nullptr; }
    PyObject** data() noexcept { return data_; }

private:
    static constexpr std::size_t inline_size = 14;
    PyObject* inline_[inline_size];
    PyObject** data_;
};

// callable(*values[:n - len(kwnames)], **dict(zip(kwnames, rest))), the
// arguments borrowed; kwnames may be null.
Ref call_kw(PyObject* callable, std::span<PyObject* const> values, PyObject* kwnames);
inline Ref call(PyObject* callable, std::initializer_list<PyObject*> args = {}) {
    return call_kw(callable, std::span(args.begin(), args.size()), nullptr);
}

// obj.name(...) looked up on the instance, so overrides in Python
// subclasses and instance attributes are honoured.
Ref call_method_kw(PyObject* obj, PyObject* name, std::span<PyObject* const> values,
                   PyObject* kwnames);
inline Ref call_method(PyObject* obj, PyObject* name, std::initializer_list<PyObject*> args = {}) {
    return call_method_kw(obj, name, std::span(args.begin(), args.size()), nullptr);
}

// obj.name loaded for a call as the interpreter loads a method: where
// the attribute is a plain function of obj's class, it comes unbound (no
// bound method is made) and the call passes obj first; otherwise it is
// obj.name itself. Null `callable` with the error pending.
struct LoadedMethod {
    Ref callable;
    bool unbound = false;
};
LoadedMethod load_method(PyObject* obj, PyObject* name);

// The loaded method called like call_method_kw, obj being the object it
// was loaded from.
Ref call_loaded_kw(const LoadedMethod& method, PyObject* obj, std::span<PyObject* const> values,
                   PyObject* kwnames);

// A keyword argument for the set-up forms below: name and borrowed value.
using Keyword = std::pair<const char*, PyObject*>;

// Set-up forms: names decoded for this one call.
Ref call_named(PyObject* callable, std::initializer_list<PyObject*> args,
               std::initializer_list<Keyword> kwargs);
Ref call_method(PyObject* obj, const char* name, std::initializer_list<PyObject*> args = {});

// print(text) with `print` looked up now in the builtins namespace
// `builtins` (a dict), so output follows whatever sys.stdout is now.
bool print_line(PyObject* builtins, PyObject* print_name, PyObject* text);

// mapping[key]: a dict's own look-up for an exact dict (KeyError when
// missing), the mapping protocol for anything else.
Ref get_item(PyObject* mapping, PyObject* key);

// The truth value of obj: 1, 0, or -1 with an exception pending.
inline int truth(PyObject* obj) {
    if (obj == Py_True) {
        return 1;
    }
    if (obj == Py_False || obj == Py_None) {
        return 0;
    }
    if (PyUnicode_CheckExact(obj)) {
        return PyUnicode_GET_LENGTH(obj) != 0;
    }
    return PyObject_IsTrue(obj);
}

}  // namespace common
