/*
 * Lowers step texts, using a 256-entry table for Latin-1 text that is not ASCII and common::lower
 * for the rest. The table must be filled before it can serve; until its ready flag is set, each
 * text takes the general path.
 */
#include "stephook/lowercase.hpp"

#include "common/text.hpp"

namespace stephook {

using common::Ref;

bool fill_latin1_lower(State& s) {
    // Cleared first, so each early return below leaves the table unused.
    s.latin1_lower_ready = false;
    for (Py_UCS4 c = 0; c < 256; ++c) {
        Ref one = Ref::steal(PyUnicode_FromOrdinal(static_cast<int>(c)));
        Ref lowered = one ? common::lower(one.get(), s[Held::str_lower]) : Ref{};
        if (!lowered) {
            return false;
        }
        if (PyUnicode_GET_LENGTH(lowered.get()) != 1) {
            // An unsuitable mapping is no error: true is returned, and only the shortcut is lost.
            return true;
        }
        const Py_UCS4 mapped = PyUnicode_READ_CHAR(lowered.get(), 0);
        if (mapped > 255 || (mapped < 128) != (c < 128)) {
            return true;
        }
        s.latin1_lower[c] = static_cast<Py_UCS1>(mapped);
    }
    s.latin1_lower_ready = true;
    return true;
}

Ref lower_step_text(const State& s, PyObject* text) {
    if (PyUnicode_IS_ASCII(text) || PyUnicode_KIND(text) != PyUnicode_1BYTE_KIND ||
        !s.latin1_lower_ready) {
        return common::lower(text, s[Held::str_lower]);
    }
    // Not ASCII, so some character is above 127, and so is its lower case.
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
    Ref lowered = Ref::steal(PyUnicode_New(length, 255));
    if (!lowered) {
        return {};
    }
    const Py_UCS1* from = PyUnicode_1BYTE_DATA(text);
    Py_UCS1* to = PyUnicode_1BYTE_DATA(lowered.get());
    for (Py_ssize_t i = 0; i < length; ++i) {
        // For example, É (0xC9) becomes é (0xE9).
        to[i] = s.latin1_lower[from[i]];
    }
    return lowered;
}

}  // namespace stephook
