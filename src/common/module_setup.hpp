// Method tables and module definitions shared by both extension modules.
#pragma once

#include <Python.h>

namespace common {

// Every function and method of the package takes METH_FASTCALL |
// METH_KEYWORDS arguments.
inline constexpr int fastcall = METH_FASTCALL | METH_KEYWORDS;

// A C function of any calling convention, as a PyMethodDef entry holds it.
template <typename F>
PyCFunction as_cfunction(F function) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

}  // namespace common

// The slot table of a multi-phase module whose exec function fills it;
// no state lives in C statics, so sub-interpreters may each have their own.
// The modules rely on the GIL (their state is read and written without
// locks), which a free-threaded interpreter is told from 3.13 on.
#if PY_VERSION_HEX >= 0x030D0000
#define COMMON_MODULE_SLOTS(exec)                                           \
    {                                                                       \
        {Py_mod_exec, reinterpret_cast<void*>(exec)},                       \
        {Py_mod_multiple_interpreters, Py_MOD_PER_INTERPRETER_GIL_SUPPORTED}, \
        {Py_mod_gil, Py_MOD_GIL_USED},                                      \
        {0, nullptr},                                                       \
    }
#elif PY_VERSION_HEX >= 0x030C0000
#define COMMON_MODULE_SLOTS(exec)                                           \
    {                                                                       \
        {Py_mod_exec, reinterpret_cast<void*>(exec)},                       \
        {Py_mod_multiple_interpreters, Py_MOD_PER_INTERPRETER_GIL_SUPPORTED}, \
        {0, nullptr},                                                       \
    }
#else
#define COMMON_MODULE_SLOTS(exec) \
    {                             \
        {Py_mod_exec, reinterpret_cast<void*>(exec)}, {0, nullptr}, \
    }
#endif
