// Names and fixed texts held as str objects in module state, built once
// when the module is executed. A module lists them in X-macro tables:
//     #define MY_NAMES(X) X(url) X(title)
//     #define MY_TEXTS(X) X(greeting, "¡Hola!")
// and declares with them an enum and the table of C texts, so state code
// stays a loop over arrays.
#pragma once

#include <Python.h>

#include <cstddef>
#include <initializer_list>

#include "common/ref.hpp"

#define COMMON_NAME_ENUM(id) id,
#define COMMON_NAME_TEXT(id) #id,
#define COMMON_TEXT_ENUM(id, text) id,
#define COMMON_TEXT_VALUE(id, text) text,

namespace common {

// slots[i] = the interned str of texts[i]; -1 with an error pending.
int intern_all(PyObject** slots, const char* const* texts, std::size_t n);
// slots[i] = a new str decoded from the UTF-8 texts[i].
int decode_all(PyObject** slots, const char* const* texts, std::size_t n);

int visit_all(PyObject* const* slots, std::size_t n, visitproc visit, void* arg);
void clear_all(PyObject** slots, std::size_t n);

// A fixed array of owned objects with the state's traverse and clear.
template <typename Index, std::size_t N>
struct ObjectTable {
    PyObject* items[N];

    PyObject* operator[](Index i) const { return items[static_cast<std::size_t>(i)]; }
    PyObject*& slot(Index i) { return items[static_cast<std::size_t>(i)]; }
    int visit(visitproc visit, void* arg) const { return visit_all(items, N, visit, arg); }
    void clear() { clear_all(items, N); }
};

// A tuple of the given (borrowed) objects, for keyword-name tuples.
Ref tuple_of(std::initializer_list<PyObject*> items);

// The module state of `module`, typed.
template <typename State>
State& state_of_module(PyObject* module) {
    return *static_cast<State*>(PyModule_GetState(module));
}

// Stores a new reference in a state slot, releasing what it held.
inline void store(PyObject*& slot, Ref value) {
    PyObject* old = slot;
    slot = value.release();
    Ref::steal(old);
}

}  // namespace common
