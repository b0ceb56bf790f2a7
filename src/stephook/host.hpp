// What the hooks call and read outside this module: the names of the
// module namespace (the package's functions, PluginManager, the module's
// own functions), the plug-in manager, and the objects behave and the
// framework put on `context`.
#pragma once

#include <Python.h>

#include <initializer_list>

#include "common/ref.hpp"
#include "stephook/hooks.hpp"
#include "stephook/state.hpp"

namespace stephook::host {

// The value bound to `name` in the module namespace at this moment, so a
// rebinding from outside takes effect; NameError when unbound.
common::Ref global(PyObject* module, const State& s, Name name);

// namespace[name](*args), the module's own C function run directly when
// the name is still bound to it; `own` is that function or null.
using OwnFunction = HookFunction*;
common::Ref call_global_function(PyObject* module, const State& s, Name name, OwnFunction own,
                                 std::initializer_list<PyObject*> args);

// namespace[name](*args); false with an exception pending.
bool call_global(PyObject* module, const State& s, Name name,
                 std::initializer_list<PyObject*> args);

// _get_plugin_manager().<event>(*args), both looked up now.
bool notify_plugins(PyObject* module, const State& s, Name event,
                    std::initializer_list<PyObject*> args);

// print(line) with the builtins' print.
bool print_line(const State& s, PyObject* line);

// context.logger.info(message) when context has a logger.
bool log_info_if_logger(const State& s, PyObject* context, Text message);

// context.page.context.grant_permissions(["geolocation"]) when context.page
// is there and truthy; a failure of the grant itself is swallowed.
bool grant_geolocation_if_page(const State& s, PyObject* context);

// context.element_locator.set_healing_context(step_text=step.name,
// scenario_name=..., feature_name=..., action_context=...), step.name read
// after the method, as the call expression evaluates it.
bool set_healing_context(const State& s, PyObject* context, PyObject* step,
                         PyObject* scenario_name, PyObject* feature_name,
                         PyObject* action_context);

// context.ostrel_hooks.after_step(context, step) when context enables it;
// an Exception from it is printed, not raised.
bool run_ostrel_after_step(const State& s, PyObject* context, PyObject* step);

}  // namespace stephook::host
