// The form test of a selector candidate: does the text look like a CSS or
// XPath selector at all? Verification on the page comes later.
#include <Python.h>

#include <array>
#include <string_view>

#include "common/args.hpp"
#include "common/text.hpp"
#include "selfmend/manager.hpp"
#include "selfmend/state.hpp"

namespace selfmend {
namespace {

using common::Ref;

// The punctuation a selector may use besides white space and word characters.
constexpr std::u32string_view selector_punctuation = U"#.[]@-_:=\"'()>~+*^$|,";

// One character of ^[a-zA-Z#.\[\]@\-_:="'\s\w\(\)>~\+\*\^$|,]+$ as the re
// module reads it for a str: \s and \w follow Unicode.
bool is_selector_character_slow(Py_UCS4 ch) {
    return Py_UNICODE_ISSPACE(ch) || Py_UNICODE_ISALNUM(ch) ||
           selector_punctuation.find(static_cast<char32_t>(ch)) != std::u32string_view::npos;
}

// The same answer for every ASCII character, worked out once.
constexpr auto ascii_selector_characters = [] {
    std::array<bool, 128> table{};
    for (char32_t ch = 0; ch < 128; ++ch) {
        const bool space = (ch >= '\t' && ch <= '\r') || (ch >= 0x1c && ch <= 0x20);
        const bool alnum = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') ||
                           (ch >= 'A' && ch <= 'Z');
        table[ch] = space || alnum || selector_punctuation.find(ch) != std::u32string_view::npos;
    }
    return table;
}();

bool is_selector_character(Py_UCS4 ch) {
    return ch < 128 ? ascii_selector_characters[ch] : is_selector_character_slow(ch);
}

// re.match of that pattern. Since \s takes in "\n", the "$" before a final
// line break never decides anything: the whole text must be made of the
// class.
bool matches_selector_pattern(PyObject* text) {
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
    const int kind = PyUnicode_KIND(text);
    const void* data = PyUnicode_DATA(text);
    for (Py_ssize_t i = 0; i < length; ++i) {
        if (!is_selector_character(PyUnicode_READ(kind, data, i))) {
            return false;
        }
    }
    return length > 0;
}

// 1 when one of the invalid patterns occurs in the lower-cased text.
int has_invalid_pattern(const State& s, PyObject* text) {
    Ref lowered = common::lower(text, s[Held::str_lower]);
    if (!lowered) {
        return -1;
    }
    for (Text pattern : invalid_patterns) {
        const int found = common::contains(lowered.get(), s[pattern]);
        if (found != 0) {
            return found;
        }
    }
    return 0;
}

// -1 with an error pending.
int is_valid_selector(const State& s, PyObject* selector) {
    if (PyUnicode_GET_LENGTH(selector) < 2) {
        return 0;
    }
    if (PyUnicode_READ_CHAR(selector, 0) == '/') {  // XPath: no word filter, no pattern
        return 1;
    }
    const int invalid = has_invalid_pattern(s, selector);
    if (invalid != 0) {
        return invalid < 0 ? -1 : 0;
    }
    return matches_selector_pattern(selector) ? 1 : 0;
}

}  // namespace

PyObject* Manager_is_valid_selector(const State& s, PyObject* /*self*/, PyObject* const* args,
                                    Py_ssize_t nargs, PyObject* kwnames) {
    static constexpr common::Param params[] = {{"selector", common::ArgType::Str}};
    common::BoundArgs<1> a;
    if (!a.parse("_is_valid_selector", params, args, nargs, kwnames)) {
        return nullptr;
    }
    const int valid = is_valid_selector(s, a[0]);
    if (valid < 0) {
        return nullptr;
    }
    return PyBool_FromLong(valid);
}

}  // namespace selfmend
