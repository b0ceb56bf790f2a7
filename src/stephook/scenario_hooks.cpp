// Feature and scenario hooks: fixed call orders, the no_browser tag and the
// geolocation permission.
#include <Python.h>

#include <utility>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/imports.hpp"
#include "common/text.hpp"
#include "stephook/hooks.hpp"
#include "stephook/host.hpp"

namespace stephook {
namespace {

using common::Ref;

constexpr common::Param feature_params[] = {{"context"}, {"feature"}};
constexpr common::Param scenario_params[] = {{"context"}, {"scenario"}};

// [tag.lower() for tag in scenario.tags]
Ref lowered_tags(PyObject* tags) {
    Ref iterator = Ref::steal(PyObject_GetIter(tags));
    Ref lowered = Ref::steal(PyList_New(0));
    if (!iterator || !lowered) {
        return {};
    }
    while (Ref tag = Ref::steal(PyIter_Next(iterator.get()))) {
        Ref low = common::call_method(tag.get(), "lower");
        if (!low || PyList_Append(lowered.get(), low.get()) < 0) {
            return {};
        }
    }
    return PyErr_Occurred() ? Ref() : std::move(lowered);
}

// 1 when the scenario carries the tag no_browser in any letter case.
int has_no_browser_tag(PyObject* scenario) {
    const int has_tags = common::has_attr(scenario, "tags");
    if (has_tags <= 0) {
        return has_tags;
    }
    Ref tags = common::get_attr(scenario, "tags");
    Ref lowered = tags ? lowered_tags(tags.get()) : Ref();
    Ref wanted = common::str("no_browser");
    if (!lowered || !wanted) {
        return -1;
    }
    return PySequence_Contains(lowered.get(), wanted.get());
}

bool apply_no_browser_tag(PyObject* context, PyObject* scenario) {
    const int tagged = has_no_browser_tag(scenario);
    if (tagged <= 0) {
        return tagged == 0;
    }
    return PyObject_SetAttrString(context, "browser_disabled", Py_True) == 0 &&
           host::log_info_if_logger(context, "🚫 Tag @no_browser detectado - navegador desactivado");
}

// bool(value == literal), with `==` as Python evaluates it (no identity shortcut).
int equals_text(PyObject* value, const char* literal) {
    Ref expected = common::str(literal);
    Ref equal = expected ? Ref::steal(PyObject_RichCompare(value, expected.get(), Py_EQ)) : Ref();
    return equal ? common::truth(equal.get()) : -1;
}

// platform.system() == "Windows", with platform imported at the call.
int running_on_windows(PyObject* module) {
    Ref platform = common::import_module(PyModule_GetDict(module), "platform");
    Ref system = platform ? common::call_method(platform.get(), "system") : Ref();
    return system ? equals_text(system.get(), "Windows") : -1;
}

// os.getenv("GEOLOCATION_ENABLED", "false").lower() == "true", untrimmed.
int geolocation_enabled(PyObject* module) {
    Ref os = host::global(module, "os");
    Ref name = common::str("GEOLOCATION_ENABLED");
    Ref fallback = common::str("false");
    if (!os || !name || !fallback) {
        return -1;
    }
    Ref value = common::call_method(os.get(), "getenv", {name.get(), fallback.get()});
    Ref lowered = value ? common::call_method(value.get(), "lower") : Ref();
    return lowered ? equals_text(lowered.get(), "true") : -1;
}

// Browsers on Windows ask for the permission; elsewhere nothing is read.
bool apply_geolocation(PyObject* module, PyObject* context) {
    int wanted = running_on_windows(module);
    if (wanted > 0) {
        wanted = geolocation_enabled(module);
    }
    if (wanted <= 0) {
        return wanted == 0;
    }
    return host::grant_geolocation_if_page(context);
}

}  // namespace

STEPHOOK_FASTCALL(before_feature) {
    common::BoundArgs<2> a;
    if (!a.parse("before_feature", feature_params, args, nargs, kwnames)) {
        return nullptr;
    }
    if (!host::call_global(module, "auto_before_feature", {a[0], a[1]}) ||
        !host::notify_plugins(module, "before_feature", {a[0], a[1]})) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

STEPHOOK_FASTCALL(after_feature) {
    common::BoundArgs<2> a;
    if (!a.parse("after_feature", feature_params, args, nargs, kwnames)) {
        return nullptr;
    }
    if (!host::notify_plugins(module, "after_feature", {a[0], a[1]}) ||
        !host::call_global(module, "auto_after_feature", {a[0], a[1]})) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

STEPHOOK_FASTCALL(before_scenario) {
    common::BoundArgs<2> a;
    if (!a.parse("before_scenario", scenario_params, args, nargs, kwnames)) {
        return nullptr;
    }
    PyObject* context = a[0];
    PyObject* scenario = a[1];
    if (!apply_no_browser_tag(context, scenario) ||
        !host::call_global(module, "setup_scenario_context", {context, scenario}) ||
        !apply_geolocation(module, context) ||
        !host::call_global(module, "before_scenario_soft_assertions", {context, scenario}) ||
        !host::notify_plugins(module, "before_scenario", {context, scenario})) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

STEPHOOK_FASTCALL(after_scenario) {
    common::BoundArgs<2> a;
    if (!a.parse("after_scenario", scenario_params, args, nargs, kwnames)) {
        return nullptr;
    }
    PyObject* context = a[0];
    PyObject* scenario = a[1];
    if (!host::call_global(module, "after_scenario_soft_assertions", {context, scenario}) ||
        !host::notify_plugins(module, "after_scenario", {context, scenario}) ||
        !host::call_global(module, "auto_after_scenario", {context, scenario})) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

}  // namespace stephook
