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
    const LevelNames names = names_of(level);
    PyObject* own = s[names.own_method];
    target.standard = common::class_attribute(target.logger.get(), s[names.method]) == own;
    if (target.standard) {
        return true;
    }
    target.method = common::get_attr(target.logger.get(), s[names.method]);
    return static_cast<bool>(target.method);
}

bool emit(const State& s, const LogTarget& target, PyObject* message) {
    if (!target.standard) {
        return static_cast<bool>(common::call(target.method.get(), {message}));
    }
    return static_cast<bool>(
        common::call(s[names_of(target.level).own_method], {target.logger.get(), message}));
}

namespace {

// Logger.isEnabledFor as the method itself answers once it has cached the
// level: `if self.disabled: False`, else `self._cache[level]`. Spares a call
// into Python code per dropped record: without it the cache-hit row of
// benchmarks/compare.py takes 15% longer. 1 or 0 when
// that answers, 2 when the method must be called after all, -1 on error.
int cached_answer(const State& s, PyObject* logger, PyObject* level) {
    if (common::class_attribute(logger, s[Name::isEnabledFor]) !=
        s[Held::logger_is_enabled_for]) {
        return 2;
    }
    common::Ref disabled = common::get_attr(logger, s[Name::disabled]);
    const int off = disabled ? common::truth(disabled.get()) : -1;
    if (off != 0) {
        return off < 0 ? -1 : 0;
    }
    common::Ref cache;
    if (common::lookup_attr(logger, s[Name::_cache], cache) < 0) {
        return -1;
    }
    if (!cache || !PyDict_CheckExact(cache.get())) {
        return 2;
    }
    common::Ref known = common::Ref::borrow(PyDict_GetItemWithError(cache.get(), level));
    if (!known) {
        return PyErr_Occurred() ? -1 : 2;
    }
    return common::truth(known.get());
}

}  // namespace

int would_emit(const State& s, const LogTarget& target) {
    const LevelNames names = names_of(target.level);
    if (!target.standard) {
        return 1;
    }
    const int cached = cached_answer(s, target.logger.get(), s[names.number]);
    if (cached != 2) {
        return cached;
    }
    common::Ref enabled =
        common::call_method(target.logger.get(), s[Name::isEnabledFor], {s[names.number]});
    return enabled ? common::truth(enabled.get()) : -1;
}

bool log(const State& s, PyObject* self, Level level, PyObject* message) {
    return log_composed(s, self, level, message);
}

}  // namespace selfmend
