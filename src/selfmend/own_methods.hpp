// The manager's steps, called through the instance by name so that a
// subclass or an instance attribute that replaces one is honoured; when
// nothing replaces it, the class's own method runs directly, with the same
// argument checks, sparing the look-up and the keyword matching.
#pragma once

#include <Python.h>

#include <span>

#include "common/ref.hpp"
#include "selfmend/manager.hpp"
#include "selfmend/state.hpp"

namespace selfmend {

using Method = Step*;

// Whether the type's MRO gives `expected` for the name (a borrowed
// object, or null for nothing). The interpreter's own type attribute cache
// answers most look-ups: a memo of our own kept per name did not pay on
// any benchmark row.
bool type_lookup_gives(const State& s, PyTypeObject* type, Name name, PyObject* expected);

// self.<name> for a plain attribute of the manager: read straight from
// the instance dict when the class does not define the name (as generic
// attribute access then does), else through the ordinary look-up.
common::Ref own_attribute(const State& s, PyObject* self, Name name);

// self.<name> = value for a plain attribute, the same way round.
bool set_own_attribute(const State& s, PyObject* self, Name name, PyObject* value);

// 1 when self.<name> is this class's own method, 0 when something else
// answers that name, -1 with an error pending.
int is_own_method(const State& s, PyObject* self, Name name);

// self.<name>(*values), or with `kwnames` the last values by keyword.
// `own` is the C function of the class's method of that name; `values`
// are then in its parameter order.
common::Ref call_step(const State& s, PyObject* self, Name name, Method own,
                      std::span<PyObject* const> values, PyObject* kwnames = nullptr);

inline common::Ref call_step(const State& s, PyObject* self, Name name, Method own,
                             std::initializer_list<PyObject*> values) {
    return call_step(s, self, name, own, std::span(values.begin(), values.size()));
}

}  // namespace selfmend
