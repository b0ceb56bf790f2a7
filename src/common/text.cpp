#include "common/text.hpp"

#include "common/call.hpp"

namespace common {

Ref concat(std::initializer_list<PyObject*> pieces) {
    Ref list = Ref::steal(PyList_New(0));
    if (!list) {
        return {};
    }
    for (PyObject* piece : pieces) {
        if (PyList_Append(list.get(), piece) < 0) {
            return {};
        }
    }
    Ref empty = str("");
    if (!empty) {
        return {};
    }
    return Ref::steal(PyUnicode_Join(empty.get(), list.get()));
}

bool append(Ref& text, PyObject* piece) {
    PyObject* joined = PyUnicode_Concat(text.get(), piece);
    if (joined == nullptr) {
        return false;
    }
    text.reset(joined);
    return true;
}

bool append(Ref& text, const char* utf8) {
    Ref piece = str(utf8);
    return piece && append(text, piece.get());
}

Ref str_method(PyObject* text, const char* method, std::initializer_list<PyObject*> args) {
    return call_method(text, method, args);
}

}  // namespace common
