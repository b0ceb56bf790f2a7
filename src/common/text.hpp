// Building texts from pieces, the way f-strings and str methods do. Fixed
// pieces are str objects built once (module state); a text is composed
// straight into one new str of the right length and kind.
#pragma once

#include <Python.h>

#include <cstddef>

#include "common/ref.hpp"

namespace common {

// A new str from a UTF-8 literal (for set-up code).
inline Ref str(const char* utf8) { return Ref::steal(PyUnicode_FromString(utf8)); }

// f"{value}": format(value, ""), which for a str is the text itself.
inline Ref format_field(PyObject* value) {
    if (PyUnicode_CheckExact(value)) {
        return Ref::borrow(value);
    }
    return Ref::steal(PyObject_Format(value, nullptr));
}

// str(value): an exact str as it is, anything else through str().
inline Ref str_of(PyObject* value) {
    if (PyUnicode_CheckExact(value)) {
        return Ref::borrow(value);
    }
    return Ref::steal(PyObject_Str(value));
}

// text.lower() / text.upper() of an exact str, with Python's Unicode rules
// (ASCII text is mapped here; any other is handed to `method`, the
// method descriptor str.lower / str.upper: str's own, since the built-in
// type cannot be changed and its instances have no dict).
Ref lower(PyObject* text, PyObject* method);
Ref upper(PyObject* text, PyObject* method);

// The method descriptor str.<name>, to hold for lower() and upper().
inline Ref str_method(const char* name) {
    return Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(&PyUnicode_Type), name));
}

// `needle in text` for two str: 1, 0, or -1 with an error pending.
int contains(PyObject* text, PyObject* needle);

// any(needle in text.lower() for needle in needles) for an exact str and
// needles without capitals; `method` as for lower(). A short ASCII text
// is lower-cased on the C stack (ASCII letters are all that lower()
// changes in it); any other goes through lower().
int lowered_contains_any(PyObject* text, PyObject* const* needles, std::size_t count,
                         PyObject* method);

// Whether any of the needles occurs in text, tried in order.
int contains_any(PyObject* text, PyObject* const* needles, std::size_t count);

// text == ascii for an exact str.
bool equals_ascii(PyObject* text, const char* ascii);

namespace detail {
inline PyObject* raw(PyObject* value) { return value; }
inline PyObject* raw(const Ref& value) { return value.get(); }
// Puts the str() of each value in place (new references kept in `owned`)
// and joins them into one new str.
Ref join_values(PyObject** values, Ref* owned, std::size_t count);
}  // namespace detail

// "...{a}...{b}..." from its pieces in order, each value as str() shows
// it. A null piece means an earlier call failed: its error stays pending.
template <typename... Pieces>
Ref compose(const Pieces&... pieces) {
    constexpr std::size_t count = sizeof...(Pieces);
    PyObject* values[count] = {detail::raw(pieces)...};
    Ref owned[count];
    return detail::join_values(values, owned, count);
}

// Collects the pieces of a text whose number is known only while building
// it, and joins them once at the end. Values go in their str() form; the
// first failure is remembered and reported by build().
class TextBuilder {
public:
    TextBuilder() noexcept = default;
    ~TextBuilder();
    TextBuilder(const TextBuilder&) = delete;
    TextBuilder& operator=(const TextBuilder&) = delete;

    bool add(PyObject* value);
    bool add(const Ref& value) { return add(value.get()); }

    // "".join(pieces); null with an error pending.
    Ref build();

private:
    bool grow();

    static constexpr std::size_t inline_size = 24;
    PyObject* inline_[inline_size];
    PyObject** items_ = inline_;
    std::size_t size_ = 0;
    std::size_t capacity_ = inline_size;
    bool failed_ = false;
};

// One str made of `count` exact str pieces; null with MemoryError when too
// long.
Ref concat(PyObject* const* pieces, std::size_t count);

// "".join(pieces).replace(needle, insert + needle), made in one pass
// without the joined text: `count` exact str pieces, at most `max_hits`
// occurrences (else `overflow` is set and nothing is built). `found` tells
// whether there was any occurrence. Null with an error pending on failure.
Ref join_inserting_before(PyObject* const* pieces, std::size_t count, PyObject* needle,
                          PyObject* insert, bool& found, bool& overflow);

}  // namespace common
