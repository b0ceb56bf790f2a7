// The parameter lists of the manager's methods that take several, each
// written once as X(name, accepted type, required) in order. One list gives
// its method's parameter table and the enum of positions
// (SELFMEND_PARAMETERS), and the tuple of interned keyword names the
// manager passes when it calls the method by keyword (state.cpp). Every
// name is also one of SELFMEND_NAMES.
#pragma once

#include "common/args.hpp"

// The healing context both prompt builders take.
#define SELFMEND_PROMPT_PARAMS(X)                                                    \
    X(failed_selector, Str, true) X(element_name, Str, true)                         \
    X(action_context, Str, true) X(step_text, Str, true) X(scenario_name, Str, true) \
    X(feature_name, Str, true) X(page_url, Str, true) X(page_title, Str, true)       \
    X(html_content, Str, true)

// The retry builder takes the rejected selectors after the context.
#define SELFMEND_RETRY_PARAMS(X) SELFMEND_PROMPT_PARAMS(X) X(failed_attempts, List, true)

#define SELFMEND_REGISTER_PARAMS(X)                                                \
    X(failed_selector, Str, true) X(suggested_selector, Str, true)                 \
    X(element_name, Str, true) X(action_context, Str, true) X(step_text, Str, true) \
    X(scenario_name, Str, true) X(feature_name, Str, true) X(page_url, Str, true)  \
    X(success, Any, true)

#define SELFMEND_HEAL_PARAMS(X)                                                        \
    X(page, Any, true) X(failed_selector, Str, true) X(element_name, Str, true)       \
    X(action_context, Str, true) X(step_text, Str, false) X(scenario_name, Str, false) \
    X(feature_name, Str, false)

#define SELFMEND_PARAM_POSITION(name, type, required) name,
#define SELFMEND_PARAM_ENTRY(name, type, required) \
    common::Param{#name, common::ArgType::type, required},

// enum Positions : std::size_t {<each name>, count}; and the parameter
// table `params` of LIST, in the scope where it is written.
#define SELFMEND_PARAMETERS(LIST, Positions, count, params)             \
    enum Positions : std::size_t { LIST(SELFMEND_PARAM_POSITION) count }; \
    constexpr common::Param params[] = {LIST(SELFMEND_PARAM_ENTRY)}
