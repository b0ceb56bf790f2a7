// Feature and scenario hooks: fixed call orders, the no_browser tag and the
// geolocation permission.
#include <Python.h>

#include <utility>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/imports.hpp"
#include "stephook/hooks.hpp"
#include "stephook/host.hpp"

namespace stephook {
namespace {

using common::Ref;

// The order fixes the indexes: the hooks below read a[0] as the context and a[1] as the feature.
constexpr common::Param feature_params[] = {{"context"}, {"feature"}};
constexpr common::Param scenario_params[] = {{"context"}, {"scenario"}};

// [tag.lower() for tag in scenario.tags]
Ref lowered_tags(const State& s, PyObject* tags) {
    Ref iterator = Ref::steal(PyObject_GetIter(tags));
    Ref lowered = Ref::steal(PyList_New(0));
    if (!iterator || !lowered) {
        return {};
    }
    // PyIter_Next returns null both when the tags run out and when the iterator raises, so the
    // loop ends the same way in either case.
    while (Ref tag = Ref::steal(PyIter_Next(iterator.get()))) {
        Ref low = common::call_method(tag.get(), s[Name::lower]);
        if (!low || PyList_Append(lowered.get(), low.get()) < 0) {
            return {};
        }
    }
    // Only a pending exception tells a failed iteration from a finished one. An empty Ref then
    // stands for the error, so a partly filled list is never taken for the full set of tags.
    return PyErr_Occurred() ? Ref() : std::move(lowered);
}

// 1 when the scenario carries the tag no_browser in any letter case.
int has_no_browser_tag(const State& s, PyObject* scenario) {
    // Three results run through this function: 1 tagged, 0 not tagged, -1 with an exception
    // pending. A scenario without a tags attribute counts as untagged rather than as an error.
    const int has_tags = common::has_attr(scenario, s[Name::tags]);
    if (has_tags <= 0) {
        return has_tags;
    }
    Ref tags = common::get_attr(scenario, s[Name::tags]);
    Ref lowered = tags ? lowered_tags(s, tags.get()) : Ref();
    // Whole tags are compared, not substrings: ["Smoke", "NO_BROWSER"] becomes ["smoke",
    // "no_browser"] and gives 1, while ["no_browser_x"] gives 0. PySequence_Contains already
    // answers 1, 0 or -1, so its result passes through unchanged.
    return lowered ? PySequence_Contains(lowered.get(), s[Text::no_browser]) : -1;
}

bool apply_no_browser_tag(const State& s, PyObject* context, PyObject* scenario) {
    const int tagged = has_no_browser_tag(s, scenario);
    if (tagged <= 0) {
        // Here the three-way result becomes the bool the hooks chain on: untagged (0) is success
        // with nothing to do, and -1 is failure.
        return tagged == 0;
    }
    // The flag is set before the message is logged, and a failed assignment skips the logging.
    return PyObject_SetAttr(context, s[Name::browser_disabled], Py_True) == 0 &&
           host::log_info_if_logger(s, context, Text::no_browser_message);
}

// bool(value == literal), with `==` as Python evaluates it (no identity shortcut).
int equals_text(PyObject* value, PyObject* expected) {
    Ref equal = Ref::steal(PyObject_RichCompare(value, expected, Py_EQ));
    // A custom __eq__ may return any object, so the truth test is a second step that can fail too.
    return equal ? common::truth(equal.get()) : -1;
}

// platform.system() == "Windows", with platform imported at the call.
int running_on_windows(PyObject* module, const State& s) {
    Ref platform = common::import_module(PyModule_GetDict(module), "platform");
    Ref system = platform ? common::call_method(platform.get(), s[Name::system]) : Ref();
    return system ? equals_text(system.get(), s[Text::windows]) : -1;
}

// os.getenv("GEOLOCATION_ENABLED", "false").lower() == "true", untrimmed.
int geolocation_enabled(PyObject* module, const State& s) {
    // os is looked up as a global of this module, unlike platform above, so a replacement bound to
    // that name there is the one used.
    Ref os = host::global(module, s, Name::os);
    Ref value = os ? common::call_method(os.get(), s[Name::getenv],
                                         {s[Text::geolocation_variable], s[Text::false_word]})
                   : Ref();
    Ref lowered = value ? common::call_method(value.get(), s[Name::lower]) : Ref();
    // An unset variable falls back to "false" and gives 0. "TRUE" gives 1, but " true" gives 0
    // because the space is kept.
    return lowered ? equals_text(lowered.get(), s[Text::true_word]) : -1;
}

// Browsers on Windows ask for the permission; elsewhere nothing is read.
bool apply_geolocation(PyObject* module, const State& s, PyObject* context) {
    int wanted = running_on_windows(module, s);
    // A 0 or -1 from the platform check skips the environment lookup and goes straight to the test
    // below. Off Windows, wanted stays 0 and the function returns true without touching the
    // context.
    if (wanted > 0) {
        wanted = geolocation_enabled(module, s);
    }
    if (wanted <= 0) {
        return wanted == 0;
    }
    return host::grant_geolocation_if_page(s, context);
}

}  // namespace

PyObject* before_feature(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames) {
    common::BoundArgs<2> a;
    if (!a.parse("before_feature", feature_params, args, nargs, kwnames)) {
        return nullptr;
    }
    const State& s = state_of(module);
    // The automatic hook runs before the plug-ins here, and after_feature reverses the two. The ||
    // chain stops at the first failure, so plug-ins are not notified when the automatic hook
    // raises.
    if (!host::call_global(module, s, Name::auto_before_feature, {a[0], a[1]}) ||
        !host::notify_plugins(module, s, Name::before_feature, {a[0], a[1]})) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* after_feature(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames) {
    common::BoundArgs<2> a;
    if (!a.parse("after_feature", feature_params, args, nargs, kwnames)) {
        return nullptr;
    }
    const State& s = state_of(module);
    // Plug-ins hear of the end of the feature before the automatic hook runs, and an exception
    // from them keeps that hook from running.
    if (!host::notify_plugins(module, s, Name::after_feature, {a[0], a[1]}) ||
        !host::call_global(module, s, Name::auto_after_feature, {a[0], a[1]})) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* before_scenario(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) {
    common::BoundArgs<2> a;
    if (!a.parse("before_scenario", scenario_params, args, nargs, kwnames)) {
        return nullptr;
    }
    const State& s = state_of(module);
    PyObject* context = a[0];
    PyObject* scenario = a[1];
    // The order matters. The no_browser flag is on the context before setup_scenario_context runs,
    // so setup can see it. Geolocation comes after setup, so a page that setup leaves on the
    // context can be found. Plug-ins come last and meet a fully prepared context; any failure
    // skips the remaining steps.
    if (!apply_no_browser_tag(s, context, scenario) ||
        !host::call_global(module, s, Name::setup_scenario_context, {context, scenario}) ||
        !apply_geolocation(module, s, context) ||
        !host::call_global(module, s, Name::before_scenario_soft_assertions, {context, scenario}) ||
        !host::notify_plugins(module, s, Name::before_scenario, {context, scenario})) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* after_scenario(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames) {
    common::BoundArgs<2> a;
    if (!a.parse("after_scenario", scenario_params, args, nargs, kwnames)) {
        return nullptr;
    }
    const State& s = state_of(module);
    PyObject* context = a[0];
    PyObject* scenario = a[1];
    // Soft assertions come first, so when that call raises, neither the plug-ins nor the automatic
    // hook run for this scenario.
    if (!host::call_global(module, s, Name::after_scenario_soft_assertions, {context, scenario}) ||
        !host::notify_plugins(module, s, Name::after_scenario, {context, scenario}) ||
        !host::call_global(module, s, Name::auto_after_scenario, {context, scenario})) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

}  // namespace stephook
