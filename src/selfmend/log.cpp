#include "selfmend/log.hpp"

#include "common/call.hpp"
#include "common/text.hpp"
#include "selfmend/manager.hpp"

namespace selfmend {
namespace {

const char* method_name(Level level) {
    switch (level) {
        case Level::Debug: return "debug";
        case Level::Info: return "info";
        case Level::Warning: return "warning";
        case Level::Error: return "error";
    }
    return "error";
}

}  // namespace

bool log(PyObject* self, Level level, PyObject* message) {
    PyObject* module = module_of(self);
    if (module == nullptr) {
        return false;
    }
    PyObject* globals = PyModule_GetDict(module);  // borrowed
    common::Ref logger = common::Ref::borrow(PyDict_GetItemString(globals, "logger"));
    if (!logger) {
        PyErr_SetString(PyExc_NameError, "name 'logger' is not defined");
        return false;
    }
    return static_cast<bool>(common::call_method(logger.get(), method_name(level), {message}));
}

bool log(PyObject* self, Level level, const char* message) {
    common::Ref text = common::str(message);
    return text && log(self, level, text.get());
}

}  // namespace selfmend
