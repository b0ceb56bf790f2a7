// Console lines made of fixed pieces and values, each value in its str()
// form, written with the builtins' print.
#pragma once

#include <Python.h>

#include "common/call.hpp"
#include "common/text.hpp"
#include "selfmend/log.hpp"
#include "selfmend/state.hpp"

namespace selfmend {

inline bool print_line(const State& s, PyObject* line) {
    return common::print_line(s[Held::builtins], s[Name::print], line);
}

template <typename... Pieces>
bool print_composed(const State& s, const Pieces&... pieces) {
    common::Ref line = common::compose(pieces...);
    return line && print_line(s, line.get());
}

}  // namespace selfmend
