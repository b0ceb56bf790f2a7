#include "selfmend/reply_text.hpp"

#include "common/text.hpp"

namespace selfmend {
namespace {

using common::Ref;

constexpr Py_UCS4 line_break = '\n';

bool is_fence_language_character(Py_UCS4 ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           ch == '-' || ch == '_' || ch == '+';
}

// Models often answer in a fenced block opened by a language word
// ("```css\n.btn\n```"); keeping only the first line would then keep the
// word. Drops the fence, the word and its line break, and leaves any other
// text as it is.
Ref without_fence_opening(Ref text) {
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text.get());
    const Py_ssize_t fence = 3;
    if (length < fence) {
        return text;
    }
    const int kind = PyUnicode_KIND(text.get());
    const void* data = PyUnicode_DATA(text.get());
    for (Py_ssize_t i = 0; i < fence; ++i) {
        if (PyUnicode_READ(kind, data, i) != '`') {
            return text;
        }
    }
    for (Py_ssize_t i = fence; i < length; ++i) {
        const Py_UCS4 ch = PyUnicode_READ(kind, data, i);
        if (ch == line_break) {
            return Ref::steal(PyUnicode_Substring(text.get(), i + 1, length));
        }
        if (!is_fence_language_character(ch)) {
            return text;
        }
    }
    return text;  // no line break: the fence is handled like any backticks
}

// text.replace(old, "")
Ref without(const State& s, PyObject* text, Text old) {
    return Ref::steal(PyUnicode_Replace(text, s[old], s[Text::empty], -1));
}

// The text before the first line break, stripped; the text itself when it
// has none.
Ref first_line(Ref text) {
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text.get());
    const Py_ssize_t end = PyUnicode_FindChar(text.get(), line_break, 0, length, 1);
    if (end < 0) {
        return end == -1 ? std::move(text) : Ref{};
    }
    Ref line = Ref::steal(PyUnicode_Substring(text.get(), 0, end));
    return line ? strip_white_space(line.get()) : Ref{};
}

}  // namespace

Ref strip_white_space(PyObject* text) {
    Py_ssize_t start = 0;
    Py_ssize_t end = PyUnicode_GET_LENGTH(text);
    const int kind = PyUnicode_KIND(text);
    const void* data = PyUnicode_DATA(text);
    while (start < end && Py_UNICODE_ISSPACE(PyUnicode_READ(kind, data, start))) {
        ++start;
    }
    while (end > start && Py_UNICODE_ISSPACE(PyUnicode_READ(kind, data, end - 1))) {
        --end;
    }
    return Ref::steal(PyUnicode_Substring(text, start, end));
}

Ref selector_from_reply(const State& s, PyObject* reply) {
    Ref exact = Ref::steal(PyUnicode_FromObject(reply));  // a str subclass's own methods do not count
    Ref stripped = exact ? strip_white_space(exact.get()) : Ref{};
    Ref unfenced = stripped ? without_fence_opening(std::move(stripped)) : Ref{};
    Ref no_fences = unfenced ? without(s, unfenced.get(), Text::fence) : Ref{};
    Ref no_backticks = no_fences ? without(s, no_fences.get(), Text::backtick) : Ref{};
    Ref selector = no_backticks ? strip_white_space(no_backticks.get()) : Ref{};
    return selector ? first_line(std::move(selector)) : Ref{};
}

}  // namespace selfmend
