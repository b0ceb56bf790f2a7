// Turning a model's reply into one selector candidate.
#pragma once

#include <Python.h>

#include "common/ref.hpp"
#include "selfmend/state.hpp"

namespace selfmend {

// str.strip() with no argument: Unicode white space off both ends.
common::Ref strip_white_space(PyObject* text);

// The reply (a str) without surrounding blanks, code fences, backticks or
// trailing lines: the text that is then judged as a selector. May be empty.
common::Ref selector_from_reply(const State& s, PyObject* reply);

}  // namespace selfmend
