// The module state of selfmend: every attribute, method and key name the
// manager uses (interned), every fixed text and message piece, the
// keyword-name tuples of its calls and the few references worth holding,
// all built once when the module is executed.
#pragma once

#include <Python.h>

#include "common/names.hpp"
#include "selfmend/healing_messages.hpp"
#include "selfmend/log_messages.hpp"
#include "selfmend/page_scripts.hpp"
#include "selfmend/prompt_texts.hpp"

#define SELFMEND_NAMES(X)                                                                     \
    /* parameters (parameters.hpp) */                                                         \
    X(failed_selector) X(element_name) X(action_context) X(step_text) X(scenario_name)        \
    X(feature_name) X(page_url) X(page_title) X(html_content) X(failed_attempts)              \
    X(suggested_selector) X(success)                                                          \
    /* settings and state */                                                                  \
    X(enabled) X(model) X(auto_update_pom) X(max_retries) X(log_suggestions)                  \
    X(max_html_length) X(confidence_threshold) X(healing_log) X(_cache)                       \
    X(_failed_suggestions) X(_provider) X(_verified_nth_index)                                \
    /* the manager's own steps, called through the instance */                                \
    X(_get_provider) X(_capture_relevant_html) X(_build_prompt) X(_build_retry_prompt)        \
    X(_call_gemini) X(_is_valid_selector) X(_verify_selector) X(_verify_single_element)       \
    X(_is_salesforce_page) X(_validate_salesforce_selector) X(_register_healing)              \
    /* record, entry, summary and report keys */                                              \
    X(selector) X(reason) X(timestamp) X(feature) X(scenario) X(step) X(action)               \
    X(original_selector) X(type) X(status) X(message) X(total_attempts) X(successful)         \
    X(failed) X(success_rate) X(healings)                                                     \
    /* page, provider and interpreter calls */                                                \
    X(page) X(url) X(title) X(evaluate) X(locator) X(count) X(nth) X(is_visible) X(generate)          \
    X(temperature) X(append) X(clear) X(lower) X(upper) X(replace) X(getenv) X(now)                    \
    X(isoformat) X(datetime) X(logger) X(print) X(isEnabledFor) X(disabled) X(debug) X(info)    \
    X(warning) X(error)

// Pairs an enumerator of Text with its string. The four text lists end in one enum, so an
// enumerator may appear in just one of them; reason_rejected_earlier and rejected_earlier are
// therefore two names for two texts.
#define SELFMEND_HEALING_TEXTS(X)                                                          \
    X(reason_rejected_earlier, healing_text::reason_rejected_earlier)                      \
    X(reason_no_match, healing_text::reason_no_match)                                      \
    X(reason_several_after, healing_text::reason_several_after)                            \
    X(reason_not_usable, healing_text::reason_not_usable)                                  \
    X(header_before, healing_text::header_before)                                          \
    X(header_after, healing_text::header_after)                                            \
    X(ai_call_before, healing_text::ai_call_before)                                        \
    X(ai_call_after, healing_text::ai_call_after)                                          \
    X(no_suggestion, healing_text::no_suggestion)                                          \
    X(suggestion_before, healing_text::suggestion_before)                                  \
    X(repeated, healing_text::repeated)                                                    \
    X(rejected_earlier, healing_text::rejected_earlier)                                    \
    X(rejection_before, healing_text::rejection_before)                                    \
    X(asking_again, healing_text::asking_again)                                            \
    X(summary_title_before, healing_text::summary_title_before)                            \
    X(summary_title_after, healing_text::summary_title_after)                              \
    X(summary_original_before, healing_text::summary_original_before)                      \
    X(summary_attempts, healing_text::summary_attempts)                                    \
    X(summary_attempt_before, healing_text::summary_attempt_before)                        \
    X(summary_attempt_between, healing_text::summary_attempt_between)                      \
    X(summary_hint, healing_text::summary_hint)                                            \
    X(banner_title, healing_text::banner_title)                                            \
    X(banner_original_before, healing_text::banner_original_before)                        \
    X(banner_suggested_before, healing_text::banner_suggested_before)                      \
    X(banner_element_before, healing_text::banner_element_before)                          \
    X(banner_action_before, healing_text::banner_action_before)                            \
    X(banner_retry_before, healing_text::banner_retry_before)                              \
    X(banner_retry_after, healing_text::banner_retry_after)                                \
    X(banner_several_before, healing_text::banner_several_before)                          \
    X(banner_several_after, healing_text::banner_several_after)                            \
    X(banner_verified, healing_text::banner_verified)                                      \
    X(nth_suffix_before, healing_text::nth_suffix_before)                                  \
    X(cached_before, healing_text::cached_before)

// Follows the 33 healing texts, which take the values 0 to 32, so opening is 33 and its string is
// fixed_texts[33]. Inserting an entry shifts the later values, which code that uses the
// enumerators does not notice.
#define SELFMEND_PROMPT_TEXTS(X)                                                           \
    X(opening, prompt_text::opening)                                                       \
    X(context_heading, prompt_text::context_heading)                                       \
    X(scenario_label, prompt_text::scenario_label)                                         \
    X(step_label, prompt_text::step_label)                                                 \
    X(action_label, prompt_text::action_label)                                             \
    X(element_label, prompt_text::element_label)                                           \
    X(url_label, prompt_text::url_label)                                                   \
    X(title_label, prompt_text::title_label)                                               \
    X(salesforce_label, prompt_text::salesforce_label)                                     \
    X(failed_selector_heading, prompt_text::failed_selector_heading)                       \
    X(instructions, prompt_text::instructions)                                             \
    X(action_hint, prompt_text::action_hint)                                               \
    X(action_kinds, prompt_text::action_kinds)                                             \
    X(answer_format, prompt_text::answer_format)                                           \
    X(salesforce_yes, prompt_text::salesforce_yes)                                         \
    X(salesforce_no, prompt_text::salesforce_no)                                           \
    X(salesforce_instructions, prompt_text::salesforce_instructions)                       \
    X(html_heading, prompt_text::html_heading)                                             \
    X(retry_heading, prompt_text::retry_heading)                                           \
    X(retry_introduction, prompt_text::retry_introduction)                                 \
    X(attempt_indent, prompt_text::attempt_indent)                                         \
    X(attempt_number_end, prompt_text::attempt_number_end)                                 \
    X(attempt_selector_end, prompt_text::attempt_selector_end)                             \
    X(attempt_line_end, prompt_text::attempt_line_end)                                     \
    X(retry_closing, prompt_text::retry_closing)

// Pieces of log lines, cut where a run-time value goes in. The visible-candidate line is
// candidate_before, position, candidate_between, count, candidate_after; for the second of five
// matches the position is 2 and the count 5. A piece can serve several lines: selector_before also
// opens those that go on with several_between, none_found_after or hidden_after, so rewording it
// changes them all.
#define SELFMEND_LOG_TEXTS(X)                                                              \
    X(candidate_before, log_text::candidate_before)                                        \
    X(candidate_between, log_text::candidate_between)                                      \
    X(candidate_after, log_text::candidate_after)                                          \
    X(selector_before, log_text::selector_before)                                          \
    X(several_between, log_text::several_between)                                          \
    X(several_after, log_text::several_after)                                              \
    X(fallback_before, log_text::fallback_before)                                          \
    X(fallback_after, log_text::fallback_after)                                            \
    X(none_found_after, log_text::none_found_after)                                        \
    X(hidden_after, log_text::hidden_after)                                                \
    X(verify_error_before, log_text::verify_error_before)                                  \
    X(verify_error_between, log_text::verify_error_between)                                \
    X(visibility_unknown_before, log_text::visibility_unknown_before)                      \
    X(salesforce_not_usable, log_text::salesforce_not_usable)                              \
    X(salesforce_not_unique_before, log_text::salesforce_not_unique_before)                \
    X(salesforce_not_unique_after, log_text::salesforce_not_unique_after)                  \
    X(salesforce_unknown_before, log_text::salesforce_unknown_before)                      \
    X(salesforce_error_before, log_text::salesforce_error_before)                          \
    X(provider_unavailable_before, log_text::provider_unavailable_before)                  \
    X(no_match, log_text::no_match)                                                        \
    X(invalid_before, log_text::invalid_before)                                            \
    X(provider_error_before, log_text::provider_error_before)                              \
    X(capture_error_before, log_text::capture_error_before)                                \
    X(healed_before, log_text::healed_before)                                              \
    X(healed_between, log_text::healed_between)                                            \
    X(healed_after, log_text::healed_after)                                                \
    X(failed_before, log_text::failed_before)                                              \
    X(failed_between, log_text::failed_between)                                            \
    X(failed_after, log_text::failed_after)

// The default_ entries are strings, as the value of an environment variable is, so they need
// converting before any arithmetic. one_decimal is a Python format specification: 66.666 comes out
// as 66.7. invalid_no_match_word is the spelling with an underscore and invalid_no_match the one
// with a space; neither contains the other. An invalid_ word added here must also be added to
// invalid_patterns below, which sets the order of the tests.
#define SELFMEND_OTHER_TEXTS(X)                                                            \
    X(empty, "")                                                                           \
    X(line_break, "\n")                                                                    \
    X(bar, "|")                                                                            \
    X(percent, "%")                                                                        \
    X(one_decimal, ".1f")                                                                  \
    X(not_available, "N/A")                                                                \
    X(self_healing, "self_healing")                                                        \
    X(healed, "healed")                                                                    \
    X(true_word, "true")                                                                   \
    X(false_word, "false")                                                                 \
    X(default_max_retries, "2")                                                            \
    X(default_max_html_length, "15000")                                                    \
    X(default_confidence_threshold, "0.7")                                                 \
    X(env_enabled, "SELF_HEALING_ENABLED")                                                 \
    X(env_model, "SELF_HEALING_MODEL")                                                     \
    X(env_auto_update_pom, "SELF_HEALING_AUTO_UPDATE_POM")                                 \
    X(env_max_retries, "SELF_HEALING_MAX_RETRIES")                                         \
    X(env_log_suggestions, "SELF_HEALING_LOG_SUGGESTIONS")                                 \
    X(env_max_html_length, "SELF_HEALING_MAX_HTML_LENGTH")                                 \
    X(env_confidence_threshold, "SELF_HEALING_CONFIDENCE_THRESHOLD")                       \
    X(fence, "```")                                                                        \
    X(backtick, "`")                                                                       \
    X(slds, "slds")                                                                        \
    X(main_site_domain, "salesforce.com")                                                  \
    X(lightning_domain, "lightning.force.com")                                             \
    X(capture_script, page_text::capture_script)                                           \
    X(truncation_marker, page_text::truncation_marker)                                     \
    X(capture_failed_text, page_text::capture_failed_text)                                 \
    X(body_class_script, page_text::body_class_script)                                     \
    X(usable_element_script, page_text::usable_element_script)                             \
    /* words that betray an explanation instead of a selector */                           \
    X(invalid_http, "http")                                                                \
    X(invalid_www, "www.")                                                                 \
    X(invalid_not_found, "no se encontr")                                                  \
    X(invalid_no_match_word, "no_match")                                                   \
    X(invalid_no_match, "no match")                                                        \
    X(invalid_error, "error")                                                              \
    X(invalid_sorry, "sorry")

// The enum and the string array both expand this one list, which keeps them in the same order. A
// new group has to be added here, or its texts get neither an enumerator nor a string.
#define SELFMEND_TEXTS(X)      \
    SELFMEND_HEALING_TEXTS(X)  \
    SELFMEND_PROMPT_TEXTS(X)   \
    SELFMEND_LOG_TEXTS(X)      \
    SELFMEND_OTHER_TEXTS(X)

namespace selfmend {

// Values count from 0 in list order, so failed_selector is 0 and element_name is 1, and
// table_size, being last, equals the number of names. The same value indexes both State::names and
// State::own_methods.
enum class Name : std::size_t { SELFMEND_NAMES(COMMON_NAME_ENUM) table_size };
// Numbered like Name but a separate scoped type, so the type of an index alone decides which table
// of State is read.
enum class Text : std::size_t { SELFMEND_TEXTS(COMMON_TEXT_ENUM) table_size };

// Other objects held by the state.
enum class Held : std::size_t {
    // The parameter names of _build_prompt, _build_retry_prompt,
    // _register_healing (parameters.hpp), generate's `temperature` and
    // attempt_heal's parameter names.
    prompt_keywords,
    retry_keywords,
    register_keywords,
    // A tuple even for a single name, because that is the form in which a call passes its keyword
    // names.
    temperature_keywords,
    heal_keywords,

    // The keys of a record, a report entry and the summary, each with
    // None, for a new one to be copied from (records.cpp).
    record_pattern,
    // One pattern serves the whole module, so it must be copied before values go in; writing into
    // it would carry one healing's values over to the next.
    report_pattern,
    summary_pattern,

    // The Python float, as opposed to s[Name::temperature], which is the word.
    temperature,        // 0.1
    // The live dictionary, not a copy, so a builtin replaced later is seen by the next lookup. The
    // module object itself is not held here.
    builtins,           // the namespace of the builtins module
    // The module and not one of its functions, which leaves the attribute lookup to the time of
    // use.
    os_module,
    // local_timestamp looks up datetime in it at each call, so a class put there later is the one
    // asked for the time.
    datetime_module,
    // Compared by identity with the type of what now() returns. Only an exact match without a time
    // zone has its fields read directly; a subclass or a replacement answers its own isoformat().
    // None is no object's type, so holding it turns the direct path off.
    datetime_class,     // datetime.datetime as imported, when the C type (else None)
    str_lower,          // the method descriptors str.lower and str.upper
    str_upper,
    // Not set by fill_state: it stays empty until hold_manager_type runs. The reference is owned,
    // and the type in turn refers to its module, so the collector must be shown this slot for the
    // module ever to be freed.
    manager_type,
    // Taken from the class, where the lookup gives the stored function itself. Looked up on a
    // logger, it would be a new bound method each time, which could not be compared by identity.
    logger_debug,         // logging.Logger's own methods, to recognise them
    logger_info,
    logger_warning,
    logger_error,
    logger_is_enabled_for,  // logging.Logger.isEnabledFor
    // Python objects read from the logging module, 10 for debug up to 40 for error. fill_logging
    // pairs them with the methods by name, so the order of these slots is free.
    level_debug,
    level_info,
    level_warning,
    level_error,
    // Must stay last, since it sizes the held table. No string list checks this enum: a new slot
    // also needs a hold call in one of the fill functions, or reading it gives null.
    table_size
};

// Kept in the memory that Python sets aside for each module object, so two module objects share
// nothing through it. The tables own their references. A table added here must also be added to
// traverse_state, or the collector misses its objects, and to clear_state, or they are never
// released.
struct State {
    // Interned, so that attribute and dictionary lookups can usually match a key by pointer.
    // fill_state fills this table first because later steps read it.
    common::ObjectTable<Name, static_cast<std::size_t>(Name::table_size)> names;
    common::ObjectTable<Text, static_cast<std::size_t>(Text::table_size)> texts;
    // Filled slot by slot, unlike the two string tables, so after a failed set-up some slots are
    // still null.
    common::ObjectTable<Held, static_cast<std::size_t>(Held::table_size)> held;
    // The class's own method for each name that is one (else null).
    common::ObjectTable<Name, static_cast<std::size_t>(Name::table_size)> own_methods;

    // The pointer is borrowed from the table; code that keeps the object beyond the state's life
    // needs a reference of its own. own_methods is indexed by Name as well and so has to be read
    // by its field name.
    PyObject* operator[](Name n) const { return names[n]; }
    PyObject* operator[](Text t) const { return texts[t]; }
    PyObject* operator[](Held h) const { return held[h]; }
};

// The names of a parameter list held as a tuple, as parse_args takes them.
inline PyObject* const* parameter_names(const State& s, Held tuple) {
    // The macro reads the item array without any check, so the slot must already hold a tuple, as
    // the _keywords slots do after fill_state. Item i names parameter i. The length is not passed
    // on, so the caller must know it from the parameter list, and the array lives only as long as
    // the state holds the tuple.
    return PySequence_Fast_ITEMS(s[tuple]);
}

// Invalid-pattern words in the order they are tested.
inline constexpr Text invalid_patterns[] = {
    Text::invalid_http,          Text::invalid_www,      Text::invalid_not_found,
    Text::invalid_no_match_word, Text::invalid_no_match, Text::invalid_error,
    Text::invalid_sorry,
};

// The state of the manager's module: from the instance's class, or null
// with an error pending.
const State* state_of(PyObject* self);

// Set-up, traverse and clear, for the module definition.
int fill_state(PyObject* module);
// Keeps the class and its own methods, once the class exists.
int hold_manager_type(PyObject* module, PyTypeObject* type);
// Returns 0 after a full walk, or the first non-zero result of visit. It only reports references
// and must not change any of them.
int traverse_state(PyObject* module, visitproc visit, void* arg);
// Always returns 0. No method may rely on the state afterwards, since its names, texts and held
// objects are gone.
int clear_state(PyObject* module);
// Takes void* because that is the signature of a module's free function. It can follow a clear by
// the collector, so clearing a second time has to work.
void free_state(void* module);

}  // namespace selfmend
