#include "selfmend/log.hpp"

#include "common/call.hpp"
#include "selfmend/manager.hpp"

namespace selfmend {
namespace {

struct LevelNames {
    Name method;
    Held own_method;
    Held number;
};

LevelNames names_of(Level level) {
    switch (level) {
        case Level::Debug: return {Name::debug, Held::logger_debug, Held::level_debug};
        case Level::Info: return {Name::info, Held::logger_info, Held::level_info};
        case Level::Warning: return {Name::warning, Held::logger_warning, Held::level_warning};
        case Level::Error: break;
    }
    return {Name::error, Held::logger_error, Held::level_error};
}

// logging.Logger's own level method bound to this very logger.
bool is_standard_method(PyObject* method, PyObject* logger, PyObject* own) {
    return PyMethod_Check(method) && PyMethod_GET_FUNCTION(method) == own &&
           PyMethod_GET_SELF(method) == logger;
}

}  // namespace

bool log_method(const State& s, PyObject* self, Level level, LogTarget& target) {
    PyObject* module = module_of(self);
    if (module == nullptr) {
        return false;
    }
    PyObject* globals = PyModule_GetDict(module);  // borrowed
    // Held for the call: a handler that rebinds the module's logger must not free it.
    target.logger = common::Ref::borrow(PyDict_GetItemWithError(globals, s[Name::logger]));
    if (!target.logger) {
        if (!PyErr_Occurred()) {
            PyErr_SetString(PyExc_NameError, "name 'logger' is not defined");
        }
        return false;
    }
    target.level = level;
    target.method = common::get_attr(target.logger.get(), s[names_of(level).method]);
    return static_cast<bool>(target.method);
}

int would_emit(const State& s, const LogTarget& target) {
    const LevelNames names = names_of(target.level);
    if (!is_standard_method(target.method.get(), target.logger.get(), s[names.own_method])) {
        return 1;
    }
    common::Ref enabled =
        common::call_method(target.logger.get(), s[Name::isEnabledFor], {s[names.number]});
    return enabled ? common::truth(enabled.get()) : -1;
}

bool log(const State& s, PyObject* self, Level level, PyObject* message) {
    return log_composed(s, self, level, message);
}

}  // namespace selfmend
