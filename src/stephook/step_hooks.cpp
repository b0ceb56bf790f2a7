// Step hooks: the healing context before a step; soft assertions, plug-ins
// and the ostrel hooks after it.
#include <Python.h>

#include <utility>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/errors.hpp"
#include "stephook/hooks.hpp"
#include "stephook/host.hpp"

namespace stephook {
namespace {

using common::Ref;

constexpr common::Param step_params[] = {{"context"}, {"step"}};

// getattr(context, attribute, None).name when that object is truthy.
// False with an exception pending; `name` keeps its value then.
bool read_name_of(const State& s, PyObject* context, Name attribute, Ref& name) {
    Ref holder = common::get_attr_or_none(context, s[attribute]);
    if (!holder) {
        return false;
    }
    const int present = common::truth(holder.get());
    if (present <= 0) {
        return present == 0;
    }
    Ref value = common::get_attr(holder.get(), s[Name::name]);
    if (!value) {
        return false;
    }
    name = std::move(value);
    return true;
}

// The names of the running scenario and feature, "" where unknown. A
// failure while reading only leaves the rest of the names empty.
bool read_running_names(const State& s, PyObject* context, Ref& scenario_name,
                        Ref& feature_name) {
    if (read_name_of(s, context, Name::scenario, scenario_name) &&
        read_name_of(s, context, Name::feature, feature_name)) {
        return true;
    }
    return static_cast<bool>(common::catch_exception());
}

// Tells the element locator what is running, so a later healing request
// carries it.
bool hand_healing_context(PyObject* module, const State& s, PyObject* context, PyObject* step) {
    Ref scenario_name = Ref::borrow(s[Text::empty]);
    Ref feature_name = Ref::borrow(s[Text::empty]);
    if (!read_running_names(s, context, scenario_name, feature_name)) {
        return false;
    }
    // _infer_action_from_step(step.name): the name is looked up before the
    // argument is read, as the call expression does.
    Ref infer = host::global(module, s, Name::_infer_action_from_step);
    Ref step_text = infer ? common::get_attr(step, s[Name::name]) : Ref();
    Ref action_context =
        step_text ? host::call_global_function(module, s, Name::_infer_action_from_step,
                                               infer_action_from_step, {step_text.get()})
                  : Ref();
    return action_context && host::set_healing_context(s, context, step, scenario_name.get(),
                                                       feature_name.get(), action_context.get());
}

}  // namespace

PyObject* before_step(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                      PyObject* kwnames) {
    common::BoundArgs<2> a;
    if (!a.parse("before_step", step_params, args, nargs, kwnames)) {
        return nullptr;
    }
    const State& s = state_of(module);
    PyObject* context = a[0];
    PyObject* step = a[1];
    const int has_locator = common::has_attr(context, s[Name::element_locator]);
    if (has_locator < 0 || (has_locator > 0 && !hand_healing_context(module, s, context, step)) ||
        !host::notify_plugins(module, s, Name::before_step, {context, step})) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* after_step(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    common::BoundArgs<2> a;
    if (!a.parse("after_step", step_params, args, nargs, kwnames)) {
        return nullptr;
    }
    const State& s = state_of(module);
    PyObject* context = a[0];
    PyObject* step = a[1];
    if (!host::call_global(module, s, Name::after_step_soft_assertions, {context, step}) ||
        !host::notify_plugins(module, s, Name::after_step, {context, step}) ||
        !host::run_ostrel_after_step(s, context, step)) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

}  // namespace stephook
