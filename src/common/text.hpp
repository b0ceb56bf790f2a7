// Building texts from pieces, the way f-strings and str methods do.
#pragma once

#include <Python.h>

#include <initializer_list>
#include <span>

#include "common/ref.hpp"

namespace common {

// A new str from a UTF-8 literal.
inline Ref str(const char* utf8) { return Ref::steal(PyUnicode_FromString(utf8)); }

// f"{value}": format(value, ""), which for a str is the text itself.
inline Ref format_field(PyObject* value) { return Ref::steal(PyObject_Format(value, nullptr)); }

// Calls a str method by name: text.method(*args), with Python's own
// Unicode rules (lower, upper, strip, replace, ...).
Ref str_method(PyObject* text, const char* method, std::initializer_list<PyObject*> args = {});

// `needle in text`: 1, 0, or -1 with an error pending.
int contains(PyObject* text, const char* needle);
// Whether any of the needles occurs in text, tried in order; a table may
// end early with a null entry.
int contains_any(PyObject* text, std::span<const char* const> needles);
inline int contains_any(PyObject* text, std::initializer_list<const char*> needles) {
    return contains_any(text, std::span<const char* const>(needles.begin(), needles.size()));
}

// Collects the pieces of one text and joins them once at the end.
// Literals go in as they are, values in their str() form. A null value
// means an earlier call failed: the error stays pending.
class TextBuilder {
public:
    TextBuilder() : pieces_(Ref::steal(PyList_New(0))) {}

    bool add(const char* literal);
    bool add(PyObject* value);
    bool add(const Ref& value) { return add(value.get()); }

    // "".join(pieces); null with an error pending.
    Ref build();

private:
    Ref pieces_;
};

// "...{a}...{b}..." from its pieces in order, each value as str() shows it.
template <typename... Pieces>
Ref compose(const Pieces&... pieces) {
    TextBuilder text;
    if (!(text.add(pieces) && ...)) {
        return {};
    }
    return text.build();
}

}  // namespace common
