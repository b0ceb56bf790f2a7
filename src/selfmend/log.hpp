// Diagnostics through the module's `logger`, looked up at every call so a
// replacement assigned to the module attribute takes effect at once.
#pragma once

#include <Python.h>

namespace selfmend {

enum class Level { Debug, Info, Warning, Error };

// Logs a finished text (no %-arguments). `self` is the manager. False with
// an exception pending when the logger is missing or raises.
bool log(PyObject* self, Level level, PyObject* message);
bool log(PyObject* self, Level level, const char* message);

}  // namespace selfmend
