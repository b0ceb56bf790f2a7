// Joining fixed texts and inserted values into one str, as an f-string with
// several replacement fields would.
#pragma once

#include <Python.h>

#include <initializer_list>

#include "common/ref.hpp"
#include "common/text.hpp"

namespace selfmend {

// Either a UTF-8 literal or a borrowed str.
struct TextPiece {
    TextPiece(const char* fixed) : fixed(fixed) {}
    TextPiece(PyObject* value) : value(value) {}
    TextPiece(const common::Ref& value) : value(value.get()) {}

    const char* fixed = nullptr;
    PyObject* value = nullptr;
};

// Appends one piece to a list of str pieces; false with an error pending.
inline bool append_piece(PyObject* list, const TextPiece& piece) {
    if (piece.value != nullptr) {
        return PyList_Append(list, piece.value) == 0;
    }
    if (piece.fixed == nullptr) {  // a value that failed to build upstream
        if (!PyErr_Occurred()) {
            PyErr_SetString(PyExc_SystemError, "missing text piece");
        }
        return false;
    }
    common::Ref fixed = common::str(piece.fixed);
    return fixed && PyList_Append(list, fixed.get()) == 0;
}

// "".join(pieces) for a list of str pieces.
inline common::Ref join_list(PyObject* list) {
    common::Ref empty = common::str("");
    return empty ? common::Ref::steal(PyUnicode_Join(empty.get(), list)) : common::Ref{};
}

inline common::Ref join_text(std::initializer_list<TextPiece> pieces) {
    common::Ref list = common::Ref::steal(PyList_New(0));
    if (!list) {
        return {};
    }
    for (const TextPiece& piece : pieces) {
        if (!append_piece(list.get(), piece)) {
            return {};
        }
    }
    return join_list(list.get());
}

}  // namespace selfmend
