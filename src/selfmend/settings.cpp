// Construction from the environment, and the two resets.
#include <Python.h>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/text.hpp"
#include "selfmend/manager.hpp"
#include "selfmend/state.hpp"

namespace selfmend {
namespace {

using common::Ref;

// text.lower() == "true"
Ref as_flag(const State& s, PyObject* text) {
    // Only an exact str takes the quick path. Anything else goes through its own lower() and ==,
    // so the result there is whatever that comparison returns, not necessarily a bool. Nothing is
    // trimmed: "TRUE" gives True, while "1", "yes" and " true" give False.
    if (PyUnicode_CheckExact(text)) {
        Ref lowered = common::lower(text, s[Held::str_lower]);
        return lowered ? Ref::borrow(common::equals_ascii(lowered.get(), "true") ? Py_True
                                                                                 : Py_False)
                       : Ref{};
    }
    Ref lowered = common::call_method(text, s[Name::lower]);
    return lowered ? Ref::steal(PyObject_RichCompare(lowered.get(), s[Text::true_word], Py_EQ))
                   : Ref{};
}

// text or None
Ref as_model(const State&, PyObject* text) {
    // The test is Python truthiness, so a false value is stored as None and any other is kept as
    // it came.
    const int truth = common::truth(text);
    if (truth < 0) {
        return {};
    }
    return Ref::borrow(truth ? text : Py_None);
}

// int(text) and float(text), with the built-ins' own parsing and errors.
Ref as_int(const State&, PyObject* text) { return Ref::steal(PyNumber_Long(text)); }
Ref as_float(const State&, PyObject* text) { return Ref::steal(PyNumber_Float(text)); }

// One row serves both the constructor and the published defaults table, so a default changed here
// changes in both places.
struct Setting {
    Name attribute;
    Text variable;
    Text default_text;
    // Returns an owned value, or an empty Ref with the Python error pending.
    Ref (*convert)(const State&, PyObject*);
};

constexpr Setting settings[] = {
    {Name::enabled, Text::env_enabled, Text::false_word, as_flag},
    {Name::model, Text::env_model, Text::empty, as_model},
    {Name::auto_update_pom, Text::env_auto_update_pom, Text::false_word, as_flag},
    {Name::max_retries, Text::env_max_retries, Text::default_max_retries, as_int},
    {Name::log_suggestions, Text::env_log_suggestions, Text::true_word, as_flag},
    {Name::max_html_length, Text::env_max_html_length, Text::default_max_html_length, as_int},
    {Name::confidence_threshold, Text::env_confidence_threshold,
     Text::default_confidence_threshold, as_float},
};

// os.getenv(name, default) for each setting, in table order, os.getenv
// looked up anew for each, as a Python constructor would.
bool read_settings(const State& s, PyObject* self) {
    for (const Setting& setting : settings) {
        Ref text = common::call_method(s[Held::os_module], s[Name::getenv],
                                       {s[setting.variable], s[setting.default_text]});
        if (!text) {
            return false;
        }
        // A default is text too and passes through the same converter as a value from the
        // environment. A conversion that fails, such as int("abc"), ends the constructor with its
        // own error; attributes from earlier rows stay set and later ones are not reached.
        Ref value = setting.convert(s, text.get());
        if (!value || PyObject_SetAttr(self, s[setting.attribute], value.get()) < 0) {
            return false;
        }
    }
    return true;
}

// Takes over the reference to value, which may be null when its creation failed; the pending error
// then surfaces as false.
bool set_new(PyObject* self, PyObject* attribute, PyObject* value) {
    Ref owned = Ref::steal(value);
    return owned && PyObject_SetAttr(self, attribute, owned.get()) == 0;
}

bool init_state(const State& s, PyObject* self) {
    // Each && stops at the first failure, before the next object is created. None needs Py_NewRef
    // because set_new gives up one reference.
    return set_new(self, s[Name::healing_log], PyList_New(0)) &&
           set_new(self, s[Name::_cache], PyDict_New()) &&
           set_new(self, s[Name::_failed_suggestions], PyDict_New()) &&
           set_new(self, s[Name::_provider], Py_NewRef(Py_None)) &&
           set_new(self, s[Name::_verified_nth_index], Py_NewRef(Py_None));
}

// getattr(self, attribute).clear()
bool clear_attribute(const State& s, PyObject* self, Name attribute) {
    // The container is emptied in place, not replaced, so other holders see it too: a summary
    // returned earlier carries the log list itself and loses its entries.
    Ref container = common::get_attr(self, s[attribute]);
    if (!container) {
        return false;
    }
    // A dict subclass may override clear(), so only an exact dict skips the method call.
    if (PyDict_CheckExact(container.get())) {
        PyDict_Clear(container.get());
        return true;
    }
    return static_cast<bool>(common::call_method(container.get(), s[Name::clear]));
}

}  // namespace

// Reads its keys and values from the module state, which must already be filled. The values are
// the raw default texts, not the converted settings.
int add_environment_defaults(PyObject* module) {
    const State& s = common::state_of_module<State>(module);
    Ref defaults = Ref::steal(PyDict_New());
    if (!defaults) {
        return -1;
    }
    for (const Setting& setting : settings) {
        if (PyDict_SetItem(defaults.get(), s[setting.variable], s[setting.default_text]) < 0) {
            return -1;
        }
    }
    // The proxy is read-only and keeps the dict alive after the local reference goes.
    Ref view = Ref::steal(PyDictProxy_New(defaults.get()));
    return view ? PyModule_AddObjectRef(module, "ENVIRONMENT_DEFAULTS", view.get()) : -1;
}

int Manager_init(PyObject* self, PyObject* args, PyObject* kwargs) {
    // kwargs is null when the call has no keywords, so it is tested before its size is read.
    if (PyTuple_GET_SIZE(args) != 0 || (kwargs != nullptr && PyDict_GET_SIZE(kwargs) != 0)) {
        PyErr_SetString(PyExc_TypeError, "SelfHealingManager() takes no arguments");
        return -1;
    }
    // Running this again rereads the environment and installs a new log and new caches, leaving
    // the old objects to whoever still holds them.
    const State* s = state_of(self);
    return s != nullptr && read_settings(*s, self) && init_state(*s, self)
               ? 0
               : -1;
}

PyObject* Manager_init_method(PyObject* self, PyObject* args, PyObject* kwargs) {
    if (Manager_init(self, args, kwargs) < 0) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* Manager_clear_cache(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
    const State* s =
        common::expect_no_args("clear_cache", args, nargs, kwnames) ? state_of(self) : nullptr;
    // The caches go in this order; if the first cannot be cleared, the second is left as it was.
    if (s == nullptr || !clear_attribute(*s, self, Name::_cache) ||
        !clear_attribute(*s, self, Name::_failed_suggestions)) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* Manager_clear_log(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
    const State* s =
        common::expect_no_args("clear_log", args, nargs, kwnames) ? state_of(self) : nullptr;
    if (s == nullptr || !clear_attribute(*s, self, Name::healing_log)) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

}  // namespace selfmend
