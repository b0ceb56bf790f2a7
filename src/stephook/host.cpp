#include "stephook/host.hpp"

#include "common/call.hpp"
#include "common/errors.hpp"
#include "common/text.hpp"

namespace stephook::host {

using common::Ref;

Ref global(PyObject* module, const char* name) {
    PyObject* globals = PyModule_GetDict(module);  // borrowed
    Ref key = common::str(name);
    if (globals == nullptr || !key) {
        return {};
    }
    Ref value = Ref::borrow(PyDict_GetItemWithError(globals, key.get()));
    if (!value && !PyErr_Occurred()) {
        PyErr_Format(PyExc_NameError, "name '%s' is not defined", name);
    }
    return value;
}

bool call_global(PyObject* module, const char* name, std::initializer_list<PyObject*> args) {
    Ref function = global(module, name);
    return function && common::call(function.get(), args);
}

bool notify_plugins(PyObject* module, const char* event, std::initializer_list<PyObject*> args) {
    Ref accessor = global(module, "_get_plugin_manager");
    if (!accessor) {
        return false;
    }
    Ref manager = common::call(accessor.get());
    return manager && common::call_method(manager.get(), event, args);
}

bool log_info_if_logger(PyObject* context, const char* message) {
    const int has_logger = common::has_attr(context, "logger");
    if (has_logger <= 0) {
        return has_logger == 0;
    }
    Ref logger = common::get_attr(context, "logger");
    Ref text = common::str(message);
    return logger && text && common::call_method(logger.get(), "info", {text.get()});
}

namespace {

// context.page.context.grant_permissions(["geolocation"])
bool grant_geolocation(PyObject* context) {
    Ref page = common::get_attr(context, "page");
    if (!page) {
        return false;
    }
    Ref browser_context = common::get_attr(page.get(), "context");
    Ref permissions = Ref::steal(Py_BuildValue("[s]", "geolocation"));
    return browser_context && permissions &&
           common::call_method(browser_context.get(), "grant_permissions", {permissions.get()});
}

// hasattr(context, "page") and context.page
int has_truthy_page(PyObject* context) {
    const int has_page = common::has_attr(context, "page");
    if (has_page <= 0) {
        return has_page;
    }
    Ref page = common::get_attr(context, "page");
    return page ? common::truth(page.get()) : -1;
}

}  // namespace

bool grant_geolocation_if_page(PyObject* context) {
    const int page_ready = has_truthy_page(context);
    if (page_ready <= 0) {
        return page_ready == 0;
    }
    if (grant_geolocation(context)) {
        return true;
    }
    // A browser context that refuses the permission is not the test's concern.
    return static_cast<bool>(common::catch_exception());
}

bool set_healing_context(PyObject* context, PyObject* step, PyObject* scenario_name,
                         PyObject* feature_name, PyObject* action_context) {
    Ref locator = common::get_attr(context, "element_locator");
    Ref method = locator ? common::get_attr(locator.get(), "set_healing_context") : Ref();
    Ref step_text = method ? common::get_attr(step, "name") : Ref();
    return step_text && common::call(method.get(), {},
                                     {{"step_text", step_text.get()},
                                      {"scenario_name", scenario_name},
                                      {"feature_name", feature_name},
                                      {"action_context", action_context}});
}

namespace {

// getattr(context, "ostrel_enabled", False) and hasattr(context, "ostrel_hooks")
int ostrel_wanted(PyObject* context) {
    Ref enabled = common::get_attr_or_none(context, "ostrel_enabled");
    if (!enabled) {
        return -1;
    }
    const int is_enabled = common::truth(enabled.get());
    if (is_enabled <= 0) {
        return is_enabled;
    }
    return common::has_attr(context, "ostrel_hooks");
}

bool call_ostrel_after_step(PyObject* context, PyObject* step) {
    Ref hooks = common::get_attr(context, "ostrel_hooks");
    return hooks && common::call_method(hooks.get(), "after_step", {context, step});
}

bool print_ostrel_error(PyObject* error) {
    Ref detail = common::exception_text(error);
    if (!detail) {
        return false;
    }
    Ref line = common::compose("⚠️ Error en after_step Ostrel: ", detail);
    return line && common::print_line(line.get());
}

}  // namespace

bool run_ostrel_after_step(PyObject* context, PyObject* step) {
    const int wanted = ostrel_wanted(context);
    if (wanted <= 0) {
        return wanted == 0;
    }
    if (call_ostrel_after_step(context, step)) {
        return true;
    }
    Ref error = common::catch_exception();
    return error && print_ostrel_error(error.get());
}

}  // namespace stephook::host
