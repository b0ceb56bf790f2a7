// Console lines and log records made of literal pieces and values, each
// value in its str() form.
#pragma once

#include <Python.h>

#include "common/call.hpp"
#include "common/text.hpp"
#include "selfmend/log.hpp"

namespace selfmend {

template <typename... Pieces>
bool print_composed(const Pieces&... pieces) {
    common::Ref line = common::compose(pieces...);
    return line && common::print_line(line.get());
}

template <typename... Pieces>
bool log_composed(PyObject* self, Level level, const Pieces&... pieces) {
    common::Ref message = common::compose(pieces...);
    return message && log(self, level, message.get());
}

}  // namespace selfmend
