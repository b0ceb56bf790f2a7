// Reading the process environment the way os.getenv does.
#pragma once

#include <Python.h>

#include "common/ref.hpp"
#include "selfmend/state.hpp"

namespace selfmend {

// os.environ.get(name, fallback), with os.environ looked up in os now.
common::Ref environment_value(const State& s, PyObject* name, PyObject* fallback);

}  // namespace selfmend
