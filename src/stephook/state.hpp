// The module state of stephook: the names of its namespace and of the
// objects it talks to (interned), its fixed texts, the compiled action
// keyword table and the keyword names of the healing context, all built
// once when the module is executed.
#pragma once

#include <Python.h>

#include <cstdint>

#include "common/names.hpp"
#include "common/namespace_version.hpp"
#include "stephook/action_keywords.hpp"

#define STEPHOOK_NAMES(X)                                                                  \
    /* the module namespace */                                                             \
    X(os) X(setup_framework_context) X(setup_scenario_context) X(auto_before_feature)      \
    X(auto_after_feature) X(auto_after_scenario) X(auto_after_all)                         \
    X(before_scenario_soft_assertions) X(after_step_soft_assertions)                       \
    X(after_scenario_soft_assertions) X(PluginManager) X(_plugin_manager)                  \
    X(_get_plugin_manager) X(_infer_action_from_step)                                      \
    /* plug-in events */                                                                   \
    X(before_all) X(after_all) X(before_feature) X(after_feature) X(before_scenario)       \
    X(after_scenario) X(before_step) X(after_step)                                         \
    /* behave's and the framework's objects */                                             \
    X(element_locator) X(set_healing_context) X(name) X(scenario) X(feature) X(logger)     \
    X(info) X(page) X(context) X(grant_permissions) X(ostrel_enabled) X(ostrel_hooks)      \
    X(tags) X(browser_disabled) X(_using_plugin_system)                                    \
    /* the healing context keywords */                                                     \
    X(step_text) X(scenario_name) X(feature_name) X(action_context)                        \
    /* interpreter calls */                                                                \
    X(lower) X(getenv) X(system) X(getcwd) X(exists) X(print)

#define STEPHOOK_TEXTS(X)                                                                  \
    X(empty, "")                                                                           \
    X(default_action_prefix, default_action_prefix)                                        \
    X(default_action_suffix, default_action_suffix)                                        \
    X(no_browser, "no_browser")                                                            \
    X(no_browser_message, "🚫 Tag @no_browser detectado - navegador desactivado")          \
    X(windows, "Windows")                                                                  \
    X(geolocation_variable, "GEOLOCATION_ENABLED")                                         \
    X(false_word, "false")                                                                 \
    X(true_word, "true")                                                                   \
    X(env_file, ".env")                                                                    \
    X(geolocation, "geolocation")                                                          \
    X(ostrel_error_before, "⚠️ Error en after_step Ostrel: ")

namespace stephook {

enum class Name : std::size_t { STEPHOOK_NAMES(COMMON_NAME_ENUM) table_size };
enum class Text : std::size_t { STEPHOOK_TEXTS(COMMON_TEXT_ENUM) table_size };

enum class Held : std::size_t {
    healing_context_keywords,  // step_text, scenario_name, feature_name, action_context
    builtins,                  // the namespace of the builtins module
    str_lower,                 // the method descriptor str.lower
    table_size
};

inline constexpr std::size_t group_count = std::size(action_groups);
inline constexpr std::size_t keyword_slots = std::tuple_size_v<decltype(ActionGroup::keywords)>;

struct State {
    common::ObjectTable<Name, static_cast<std::size_t>(Name::table_size)> names;
    common::ObjectTable<Text, static_cast<std::size_t>(Text::table_size)> texts;
    common::ObjectTable<Held, static_cast<std::size_t>(Held::table_size)> held;
    // keywords[group * keyword_slots + i], null after a group's last one.
    common::ObjectTable<std::size_t, group_count * keyword_slots> keywords;
    common::ObjectTable<std::size_t, group_count> actions;

    // The last value read of each module global, with the namespace's
    // version then: while the version is unchanged the namespace is too, so
    // the value is still the one the name is bound to (borrowed; the
    // namespace holds it). Zero, as the state starts, matches no version.
    common::NamespaceVersion namespace_version;
    struct SeenGlobal {
        std::uint64_t version;
        PyObject* value;
    };
    mutable SeenGlobal seen_globals[static_cast<std::size_t>(Name::table_size)];

    // str.lower of each Latin-1 character, when it maps them one to one
    // (lowercase.hpp).
    Py_UCS1 latin1_lower[256];
    bool latin1_lower_ready;

    PyObject* operator[](Name n) const { return names[n]; }
    PyObject* operator[](Text t) const { return texts[t]; }
    PyObject* operator[](Held h) const { return held[h]; }
};

inline const State& state_of(PyObject* module) {
    return common::state_of_module<State>(module);
}

int fill_state(PyObject* module);
int traverse_state(PyObject* module, visitproc visit, void* arg);
int clear_state(PyObject* module);
void free_state(void* module);

}  // namespace stephook
