/*
 * Fills, visits and clears the arrays of str objects kept in module state. Interning and plain
 * decoding share one loop that differs only in the function creating each str. Slots must start
 * out null or owned, since storing releases the old value.
 */
#include "common/names.hpp"

namespace common {

namespace {

int fill_all(PyObject** slots, const char* const* texts, std::size_t n,
             PyObject* (*make)(const char*)) {
    for (std::size_t i = 0; i < n; ++i) {
        store(slots[i], Ref::steal(make(texts[i])));
        // Earlier slots stay filled on failure, for clear_all to release.
        if (slots[i] == nullptr) {
            return -1;
        }
    }
    return 0;
}

}  // namespace

int intern_all(PyObject** slots, const char* const* texts, std::size_t n) {
    return fill_all(slots, texts, n, PyUnicode_InternFromString);
}

int decode_all(PyObject** slots, const char* const* texts, std::size_t n) {
    return fill_all(slots, texts, n, PyUnicode_FromString);
}

int visit_all(PyObject* const* slots, std::size_t n, visitproc visit, void* arg) {
    for (std::size_t i = 0; i < n; ++i) {
        Py_VISIT(slots[i]);
    }
    return 0;
}

void clear_all(PyObject** slots, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        Py_CLEAR(slots[i]);
    }
}

Ref tuple_of(std::initializer_list<PyObject*> items) {
    Ref tuple = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
    if (!tuple) {
        return {};
    }
    Py_ssize_t i = 0;
    for (PyObject* item : items) {
        // PyTuple_SET_ITEM takes over a reference, and the items are borrowed, hence the new one.
        PyTuple_SET_ITEM(tuple.get(), i++, Py_NewRef(item));
    }
    return tuple;
}

}  // namespace common
