#include "common/text.hpp"

#include "common/call.hpp"

namespace common {

Ref str_method(PyObject* text, const char* method, std::initializer_list<PyObject*> args) {
    return call_method(text, method, args);
}

int contains(PyObject* text, const char* needle) {
    Ref piece = str(needle);
    return piece ? PySequence_Contains(text, piece.get()) : -1;
}

int contains_any(PyObject* text, std::span<const char* const> needles) {
    for (const char* needle : needles) {
        if (needle == nullptr) {
            break;
        }
        const int found = contains(text, needle);
        if (found != 0) {
            return found;
        }
    }
    return 0;
}

bool TextBuilder::add(const char* literal) {
    Ref piece = str(literal);
    return pieces_ && piece && PyList_Append(pieces_.get(), piece.get()) == 0;
}

bool TextBuilder::add(PyObject* value) {
    if (value == nullptr) {
        if (!PyErr_Occurred()) {
            PyErr_SetString(PyExc_SystemError, "text piece missing without an error");
        }
        return false;
    }
    Ref piece = Ref::steal(PyObject_Str(value));
    return pieces_ && piece && PyList_Append(pieces_.get(), piece.get()) == 0;
}

Ref TextBuilder::build() {
    Ref empty = str("");
    if (!pieces_ || !empty) {
        return {};
    }
    return Ref::steal(PyUnicode_Join(empty.get(), pieces_.get()));
}

}  // namespace common
