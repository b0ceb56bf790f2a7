// Whether a module's namespace has changed since a value was read from it,
// so a function that looks a global up on every call may remember it.
#pragma once

#include <Python.h>

#include <cstdint>

namespace common {

// Kept in module state, which starts zeroed: zero means "not watching".
class NamespaceVersion {
public:
    // Starts watching the namespace of `module`. Where the interpreter has
    // no watcher left (or none at all, before 3.12, which reads the dict's
    // own version instead) it goes without. False with an error pending.
    bool watch(PyObject* module);

    // Stops watching; for the module's m_clear, which runs while the
    // namespace is still there (m_free runs it too, unless m_clear ran).
    // Leaves any pending exception as it was.
    void stop(PyObject* module);

    // A number that is different after any change to the watched dict
    // (`dict` is that dict), never 0; 0 when not known.
    std::uint64_t current(PyObject* dict) const;

private:
    int watcher_plus_one_ = 0;
};

}  // namespace common
