// Imports made the way the import statements make them, so that whatever
// a test or a host does to builtins.__import__ or sys.modules is honoured.
#pragma once

#include <Python.h>

#include <initializer_list>

#include "common/ref.hpp"

namespace common {

// __import__(name, globals, None, fromlist, level), with builtins.__import__
// looked up now. An empty fromlist passes None, as `import name` does; the
// result is then the top-level package. Level 1 imports relative to the
// package of `globals`, as `from .name import ...` does.
Ref import_module(PyObject* globals, const char* name,
                  std::initializer_list<const char*> fromlist = {}, long level = 0);

// One name of `from <module> import name`: the attribute, else the
// submodule registered in sys.modules, else the statement's ImportError.
Ref import_from(PyObject* module, const char* name);

}  // namespace common
