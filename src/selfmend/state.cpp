/*
 * Builds, hands out and releases the Python objects that a module keeps for as long as it lives.
 * fill_state goes first: it makes the name and text strings, then the keyword tuples that are
 * built from the names, then the references to standard modules and logging, and returns -1 at the
 * first failure. hold_manager_type runs once the class exists and needs the names in place. Method
 * calls find the same State again through state_of, while the garbage collector sees and empties
 * it through traverse_state and clear_state.
 */
#include "selfmend/state.hpp"

#include "common/call.hpp"
#include "common/text.hpp"
#include "selfmend/manager.hpp"
#include "selfmend/parameters.hpp"
#include "selfmend/records.hpp"
#include "selfmend/timestamp.hpp"

namespace selfmend {
namespace {

using common::Ref;

constexpr const char* name_texts[] = {SELFMEND_NAMES(COMMON_NAME_TEXT)};
constexpr const char* fixed_texts[] = {SELFMEND_TEXTS(COMMON_TEXT_VALUE)};
// Arrays and enums expand the same lists, so entry i is the string of the enumerator with value i:
// name_texts[0] belongs to failed_selector. A differing count stops the build.
static_assert(std::size(name_texts) == static_cast<std::size_t>(Name::table_size));
static_assert(std::size(fixed_texts) == static_cast<std::size_t>(Text::table_size));

State& state_of_module(PyObject* module) { return common::state_of_module<State>(module); }

bool hold(State& s, Held slot, Ref value) {
    // Read before the move, which may leave value empty. A null is stored as well, and the false
    // result ends the caller's && chain.
    const bool ok = static_cast<bool>(value);
    common::store(s.held.slot(slot), std::move(value));
    return ok;
}

// The keyword names the manager passes to its own methods, from their
// parameter lists.
bool fill_keywords(State& s) {
// Uses only the name of each parameter, so a tuple follows the order of its parameter list.
#define SELFMEND_PARAM_KEYWORD(name, type, required) s[Name::name],
    return hold(s, Held::prompt_keywords,
                common::tuple_of({SELFMEND_PROMPT_PARAMS(SELFMEND_PARAM_KEYWORD)})) &&
           hold(s, Held::retry_keywords,
                common::tuple_of({SELFMEND_RETRY_PARAMS(SELFMEND_PARAM_KEYWORD)})) &&
           hold(s, Held::register_keywords,
                common::tuple_of({SELFMEND_REGISTER_PARAMS(SELFMEND_PARAM_KEYWORD)})) &&
           hold(s, Held::temperature_keywords, common::tuple_of({s[Name::temperature]})) &&
           hold(s, Held::heal_keywords,
                common::tuple_of({SELFMEND_HEAL_PARAMS(SELFMEND_PARAM_KEYWORD)}));
#undef SELFMEND_PARAM_KEYWORD
}

// The standard modules the methods use, as `import x` at the top of a
// Python module would hold them.
bool fill_modules(State& s) {
    Ref builtins = Ref::steal(PyImport_ImportModule("builtins"));
    // PyModule_GetDict lends its reference, hence the borrow; the imports return new ones to
    // steal. datetime_module has to be held before datetime_class, which is worked out from it.
    return builtins &&
           hold(s, Held::builtins, Ref::borrow(PyModule_GetDict(builtins.get()))) &&
           hold(s, Held::os_module, Ref::steal(PyImport_ImportModule("os"))) &&
           hold(s, Held::datetime_module, Ref::steal(PyImport_ImportModule("datetime"))) &&
           hold(s, Held::datetime_class, native_datetime_class(s[Held::datetime_module])) &&
           hold(s, Held::str_lower, common::str_method("lower")) &&
           hold(s, Held::str_upper, common::str_method("upper")) &&
           hold(s, Held::temperature, Ref::steal(PyFloat_FromDouble(0.1)));
}

// logging.Logger's level methods and logging's level numbers.
bool fill_logging(State& s) {
    Ref logging = Ref::steal(PyImport_ImportModule("logging"));
    Ref logger_class = logging ? common::get_attr(logging.get(), "Logger") : Ref{};
    if (!logger_class) {
        return false;
    }
    struct LevelEntry {
        const char* method;
        const char* number;
        Held function_slot;
        Held number_slot;
    };
    // One row fills two slots: the first puts Logger.debug in logger_debug and logging.DEBUG, the
    // number 10, in level_debug.
    constexpr LevelEntry levels[] = {
        {"debug", "DEBUG", Held::logger_debug, Held::level_debug},
        {"info", "INFO", Held::logger_info, Held::level_info},
        {"warning", "WARNING", Held::logger_warning, Held::level_warning},
        {"error", "ERROR", Held::logger_error, Held::level_error},
    };
    if (!hold(s, Held::logger_is_enabled_for,
              common::get_attr(logger_class.get(), "isEnabledFor"))) {
        return false;
    }
    for (const LevelEntry& level : levels) {
        if (!hold(s, level.function_slot, common::get_attr(logger_class.get(), level.method)) ||
            !hold(s, level.number_slot, common::get_attr(logging.get(), level.number))) {
            return false;
        }
    }
    return true;
}

}  // namespace

const State* state_of(PyObject* self) {
    // The search covers base classes too, so an instance of a Python subclass of the manager still
    // leads to this module.
    PyObject* module = PyType_GetModuleByDef(Py_TYPE(self), &module_def);
    return module != nullptr ? &state_of_module(module) : nullptr;
}

int fill_state(PyObject* module) {
    State& s = state_of_module(module);
    if (common::intern_all(s.names.items, name_texts, std::size(name_texts)) < 0 ||
        common::decode_all(s.texts.items, fixed_texts, std::size(fixed_texts)) < 0) {
        return -1;
    }
    // fill_keywords reads the interned names, so it must come after intern_all. Slots filled
    // before a failure stay filled until clear_state.
    return fill_keywords(s) && fill_modules(s) && fill_logging(s) && hold_record_patterns(s)
               ? 0
               : -1;
}

int hold_manager_type(PyObject* module, PyTypeObject* type) {
    State& s = state_of_module(module);
    for (std::size_t i = 0; i < static_cast<std::size_t>(Name::table_size); ++i) {
        // The result is borrowed, and null with no error pending just means that the class itself
        // has no such entry.
        PyObject* entry = PyDict_GetItemWithError(type->tp_dict, s.names.items[i]);
        if (entry == nullptr && PyErr_Occurred()) {
            return -1;
        }
        // Only plain method descriptors are kept; a property or other entry leaves the slot as it
        // was.
        if (entry != nullptr && Py_IS_TYPE(entry, &PyMethodDescr_Type)) {
            common::store(s.own_methods.items[i], Ref::borrow(entry));
        }
    }
    return hold(s, Held::manager_type, Ref::borrow(reinterpret_cast<PyObject*>(type))) ? 0 : -1;
}

int traverse_state(PyObject* module, visitproc visit, void* arg) {
    const State& s = state_of_module(module);
    // A non-zero result from visit has to end the walk and be returned unchanged, as the
    // collector's protocol requires.
    if (const int r = s.names.visit(visit, arg)) {
        return r;
    }
    if (const int r = s.texts.visit(visit, arg)) {
        return r;
    }
    if (const int r = s.own_methods.visit(visit, arg)) {
        return r;
    }
    return s.held.visit(visit, arg);
}

int clear_state(PyObject* module) {
    State& s = state_of_module(module);
    s.names.clear();
    s.texts.clear();
    // Drops manager_type, which breaks the cycle of module, state, type and back to the module.
    s.held.clear();
    s.own_methods.clear();
    return 0;
}

void free_state(void* module) { clear_state(static_cast<PyObject*>(module)); }

}  // namespace selfmend
