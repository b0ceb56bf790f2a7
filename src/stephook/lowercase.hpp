// text.lower() of a step text, exactly as str.lower gives it.
#pragma once

#include <Python.h>

#include "common/ref.hpp"
#include "stephook/state.hpp"

namespace stephook {

// What str.lower makes of each of the 256 Latin-1 characters, asked of
// str.lower itself when the module is set up. False, and the table unused,
// unless each is one Latin-1 character that is ASCII exactly when its
// source is: only then is a Latin-1 text lowered one character at a time.
bool fill_latin1_lower(State& s);

// text.lower() for an exact str: ASCII and Latin-1 text mapped here (the
// accents of Spanish step texts are Latin-1, where str.lower takes its
// general path through the full case mappings), any other by str.lower.
common::Ref lower_step_text(const State& s, PyObject* text);

}  // namespace stephook
