// The time stamp of a healing record.
#pragma once

#include <Python.h>

#include "common/ref.hpp"
#include "selfmend/state.hpp"

namespace selfmend {

// datetime.datetime.now().isoformat(), datetime.datetime looked up now.
common::Ref local_timestamp(const State& s);

// The class datetime.datetime as imported, when it is the C type whose
// fields the formatting below reads; None otherwise.
common::Ref native_datetime_class(PyObject* datetime_module);

}  // namespace selfmend
