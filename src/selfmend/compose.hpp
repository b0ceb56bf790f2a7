// Texts made of literal pieces and values, the way an f-string makes them:
// compose("Rechazado: ", reason) is f"Rechazado: {reason}"; and the same
// texts printed on the console or logged.
#pragma once

#include <Python.h>

#include "common/call.hpp"
#include "common/ref.hpp"
#include "common/text.hpp"
#include "selfmend/log.hpp"

namespace selfmend {

namespace detail {

inline bool add_piece(common::Ref& text, const char* literal) {
    return common::append(text, literal);
}

// A value goes in as f"{value}" puts it, which for a str is the text itself.
inline bool add_piece(common::Ref& text, PyObject* value) {
    common::Ref field = common::format_field(value);
    return field && common::append(text, field.get());
}

}  // namespace detail

// Null with an exception pending when a value cannot be formatted.
template <typename... Pieces>
common::Ref compose(Pieces... pieces) {
    common::Ref text = common::str("");
    if (!text || !(detail::add_piece(text, pieces) && ...)) {
        return {};
    }
    return text;
}

// print(f"...") through the interpreter's print.
template <typename... Pieces>
bool print_composed(Pieces... pieces) {
    common::Ref line = compose(pieces...);
    return line && common::print_line(line.get());
}

// logger.<level>(f"...") through the module's logger.
template <typename... Pieces>
bool log_composed(PyObject* self, Level level, Pieces... pieces) {
    common::Ref message = compose(pieces...);
    return message && log(self, level, message.get());
}

}  // namespace selfmend
