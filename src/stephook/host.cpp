/*
 * Carries out the hooks' dealings with the module namespace, the plug-in manager and the behave
 * context. Namespace names go through one lookup that remembers values per namespace version, and
 * both the calls and the plug-in notifications build on it. Optional context features are probed
 * first, with a three-way answer: negative for an error, zero for absent, positive for present.
 * The bool functions return false only with an exception pending, so an absent feature counts as
 * success.
 */
#include "stephook/host.hpp"

#include "common/call.hpp"
#include "common/errors.hpp"
#include "common/text.hpp"
#include "stephook/hooks.hpp"

namespace stephook::host {

using common::Ref;

// Answers from seen_globals while the namespace version is the one stored with the entry, and
// otherwise searches the dict and stores the result. Version 0 never matches, so it forces a
// search each time.
Ref global(PyObject* module, const State& s, Name name) {
    PyObject* globals = PyModule_GetDict(module);  // borrowed
    State::SeenGlobal& seen = s.seen_globals[static_cast<std::size_t>(name)];
    const std::uint64_t version = s.namespace_version.current(globals);
    if (version != 0 && seen.version == version && seen.value != nullptr) {
        return Ref::borrow(seen.value);
    }
    Ref value = Ref::borrow(PyDict_GetItemWithError(globals, s[name]));
    if (!value) {
        // PyDict_GetItemWithError returns null both for a missing key and for a failed lookup;
        // only the missing key becomes a NameError.
        if (!PyErr_Occurred()) {
            PyErr_Format(PyExc_NameError, "name '%U' is not defined", s[name]);
        }
        return value;
    }
    // The entry holds a bare pointer and no reference. It may be used only while the version is
    // unchanged, since then the namespace still holds the object.
    seen = {version, value.get()};
    return value;
}

common::Ref call_global_function(PyObject* module, const State& s, Name name, OwnFunction own,
                                 std::initializer_list<PyObject*> args) {
    Ref function = global(module, s, name);
    if (!function) {
        return {};
    }
    // The shortcut needs a C function whose self is this module and whose pointer is `own`. If a
    // test rebinds _get_plugin_manager to a Python function, the first check fails and the
    // ordinary call below runs it.
    if (own != nullptr && PyCFunction_Check(function.get()) &&
        PyCFunction_GET_SELF(function.get()) == module &&
        reinterpret_cast<void*>(PyCFunction_GET_FUNCTION(function.get())) ==
            reinterpret_cast<void*>(own)) {
        // No depth check of its own, as in the manager's steps: the hooks
        // call their own functions one level deep, and every call back
        // into Python code is checked where it enters the interpreter.
        return Ref::steal(
            own(module, args.begin(), static_cast<Py_ssize_t>(args.size()), nullptr));
    }
    return common::call(function.get(), args);
}

bool call_global(PyObject* module, const State& s, Name name,
                 std::initializer_list<PyObject*> args) {
    Ref function = global(module, s, name);
    // The call's result is dropped at once; only whether it succeeded matters.
    return function && common::call(function.get(), args);
}

bool notify_plugins(PyObject* module, const State& s, Name event,
                    std::initializer_list<PyObject*> args) {
    // The manager is fetched anew for each event, so one put into the namespace between two hooks
    // receives the next event.
    Ref manager =
        call_global_function(module, s, Name::_get_plugin_manager, get_plugin_manager, {});
    return manager && common::call_method(manager.get(), s[event], args);
}

bool print_line(const State& s, PyObject* line) {
    return common::print_line(s[Held::builtins], s[Name::print], line);
}

bool log_info_if_logger(const State& s, PyObject* context, Text message) {
    const int has_logger = common::has_attr(context, s[Name::logger]);
    if (has_logger <= 0) {
        // No logger is success, while a failed probe is an error: 0 gives true, -1 gives false.
        return has_logger == 0;
    }
    Ref logger = common::get_attr(context, s[Name::logger]);
    return logger && common::call_method(logger.get(), s[Name::info], {s[message]});
}

namespace {

// context.page.context.grant_permissions(["geolocation"])
bool grant_geolocation(const State& s, PyObject* context) {
    Ref page = common::get_attr(context, s[Name::page]);
    if (!page) {
        return false;
    }
    Ref browser_context = common::get_attr(page.get(), s[Name::context]);
    Ref permissions = browser_context ? Ref::steal(PyList_New(1)) : Ref{};
    if (!permissions) {
        return false;
    }
    // PyList_SET_ITEM steals a reference, so the list gets a new one and the state keeps its own.
    PyList_SET_ITEM(permissions.get(), 0, Py_NewRef(s[Text::geolocation]));
    return static_cast<bool>(common::call_method(browser_context.get(),
                                                 s[Name::grant_permissions], {permissions.get()}));
}

// hasattr(context, "page") and context.page
int has_truthy_page(const State& s, PyObject* context) {
    const int has_page = common::has_attr(context, s[Name::page]);
    if (has_page <= 0) {
        return has_page;
    }
    Ref page = common::get_attr(context, s[Name::page]);
    return page ? common::truth(page.get()) : -1;
}

}  // namespace

bool grant_geolocation_if_page(const State& s, PyObject* context) {
    // Only a failure of the grant is swallowed. An error while reading or testing context.page
    // still goes up, because it leaves here before the catch.
    const int page_ready = has_truthy_page(s, context);
    if (page_ready <= 0) {
        return page_ready == 0;
    }
    if (grant_geolocation(s, context)) {
        return true;
    }
    // A browser context that refuses the permission is not the test's concern.
    return static_cast<bool>(common::catch_exception());
}

bool set_healing_context(const State& s, PyObject* context, PyObject* step,
                         PyObject* scenario_name, PyObject* feature_name,
                         PyObject* action_context) {
    Ref locator = common::get_attr(context, s[Name::element_locator]);
    if (!locator) {
        return false;
    }
    const common::LoadedMethod method =
        common::load_method(locator.get(), s[Name::set_healing_context]);
    Ref step_text = method.callable ? common::get_attr(step, s[Name::name]) : Ref();
    if (!step_text) {
        return false;
    }
    // The values are matched to the keyword names by position, so this order must stay that of
    // healing_context_keywords.
    PyObject* const values[] = {step_text.get(), scenario_name, feature_name, action_context};
    return static_cast<bool>(common::call_loaded_kw(method, locator.get(), values,
                                                    s[Held::healing_context_keywords]));
}

namespace {

// getattr(context, "ostrel_enabled", False) and hasattr(context, "ostrel_hooks")
int ostrel_wanted(const State& s, PyObject* context) {
    Ref enabled;
    // A missing ostrel_enabled comes back as 0 with nothing pending, which gives the False default
    // of getattr. ostrel_hooks is not probed unless the flag is truthy.
    const int found = common::lookup_attr(context, s[Name::ostrel_enabled], enabled);
    if (found <= 0) {
        return found;
    }
    const int is_enabled = common::truth(enabled.get());
    if (is_enabled <= 0) {
        return is_enabled;
    }
    return common::has_attr(context, s[Name::ostrel_hooks]);
}

bool call_ostrel_after_step(const State& s, PyObject* context, PyObject* step) {
    Ref hooks = common::get_attr(context, s[Name::ostrel_hooks]);
    return hooks && common::call_method(hooks.get(), s[Name::after_step], {context, step});
}

}  // namespace

bool run_ostrel_after_step(const State& s, PyObject* context, PyObject* step) {
    const int wanted = ostrel_wanted(s, context);
    // An error while deciding whether to run goes up as it is; only one from the after_step call
    // reaches the handler below.
    if (wanted <= 0) {
        return wanted == 0;
    }
    if (call_ostrel_after_step(s, context, step)) {
        return true;
    }
    common::ExceptBlock handler;
    if (!handler) {
        return false;
    }
    // Composed while the handler is alive, since the error is taken from it. If composing or
    // printing fails, that new failure goes up.
    Ref line = common::compose(s[Text::ostrel_error_before], handler.error());
    return line && print_line(s, line.get());
}

}  // namespace stephook::host
