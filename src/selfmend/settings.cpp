// Construction from the environment, and the two resets.
#include <Python.h>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/text.hpp"
#include "selfmend/manager.hpp"

namespace selfmend {
namespace {

using common::Ref;

// os.getenv(name, default)
Ref getenv_text(PyObject* os, const char* name, const char* default_text) {
    Ref key = common::str(name);
    Ref fallback = common::str(default_text);
    if (!key || !fallback) {
        return {};
    }
    return common::call_method(os, "getenv", {key.get(), fallback.get()});
}

// text.lower() == "true"
Ref is_true_word(PyObject* text) {
    Ref lowered = common::str_method(text, "lower");
    Ref word = common::str("true");
    if (!lowered || !word) {
        return {};
    }
    return Ref::steal(PyObject_RichCompare(lowered.get(), word.get(), Py_EQ));
}

Ref as_flag(PyObject* text) { return is_true_word(text); }

Ref as_model(PyObject* text) {
    const Py_ssize_t length = PyObject_Length(text);
    if (length < 0) {
        return {};
    }
    return Ref::borrow(length == 0 ? Py_None : text);
}

// int(text) and float(text), with the built-ins' own parsing and errors.
Ref as_int(PyObject* text) { return Ref::steal(PyNumber_Long(text)); }
Ref as_float(PyObject* text) { return Ref::steal(PyNumber_Float(text)); }

struct Setting {
    const char* attribute;
    const char* variable;
    const char* default_text;
    Ref (*convert)(PyObject*);
};

constexpr Setting settings[] = {
    {"enabled", "SELF_HEALING_ENABLED", "false", as_flag},
    {"model", "SELF_HEALING_MODEL", "", as_model},
    {"auto_update_pom", "SELF_HEALING_AUTO_UPDATE_POM", "false", as_flag},
    {"max_retries", "SELF_HEALING_MAX_RETRIES", "2", as_int},
    {"log_suggestions", "SELF_HEALING_LOG_SUGGESTIONS", "true", as_flag},
    {"max_html_length", "SELF_HEALING_MAX_HTML_LENGTH", "15000", as_int},
    {"confidence_threshold", "SELF_HEALING_CONFIDENCE_THRESHOLD", "0.7", as_float},
};

bool read_settings(PyObject* self) {
    Ref os = Ref::steal(PyImport_ImportModule("os"));
    if (!os) {
        return false;
    }
    for (const Setting& setting : settings) {
        Ref text = getenv_text(os.get(), setting.variable, setting.default_text);
        if (!text) {
            return false;
        }
        Ref value = setting.convert(text.get());
        if (!value || PyObject_SetAttrString(self, setting.attribute, value.get()) < 0) {
            return false;
        }
    }
    return true;
}

bool set_new(PyObject* self, const char* attribute, PyObject* value) {
    Ref owned = Ref::steal(value);
    return owned && PyObject_SetAttrString(self, attribute, owned.get()) == 0;
}

bool init_state(PyObject* self) {
    return set_new(self, "healing_log", PyList_New(0)) &&
           set_new(self, "_cache", PyDict_New()) &&
           set_new(self, "_failed_suggestions", PyDict_New()) &&
           set_new(self, "_provider", Py_NewRef(Py_None)) &&
           set_new(self, "_verified_nth_index", Py_NewRef(Py_None));
}

// getattr(self, attribute).clear()
bool clear_attribute(PyObject* self, const char* attribute) {
    Ref container = common::get_attr(self, attribute);
    return container && common::call_method(container.get(), "clear");
}

}  // namespace

int Manager_init(PyObject* self, PyObject* args, PyObject* kwargs) {
    if (PyTuple_GET_SIZE(args) != 0 || (kwargs != nullptr && PyDict_GET_SIZE(kwargs) != 0)) {
        PyErr_SetString(PyExc_TypeError, "SelfHealingManager() takes no arguments");
        return -1;
    }
    return read_settings(self) && init_state(self) ? 0 : -1;
}

PyObject* Manager_init_method(PyObject* self, PyObject* args, PyObject* kwargs) {
    if (Manager_init(self, args, kwargs) < 0) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

SELFMEND_FASTCALL(Manager_clear_cache) {
    if (!common::expect_no_args("clear_cache", args, nargs, kwnames) ||
        !clear_attribute(self, "_cache") || !clear_attribute(self, "_failed_suggestions")) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

SELFMEND_FASTCALL(Manager_clear_log) {
    if (!common::expect_no_args("clear_log", args, nargs, kwnames) ||
        !clear_attribute(self, "healing_log")) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

}  // namespace selfmend
