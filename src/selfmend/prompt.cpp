// The first prompt and the retry prompt sent to the AI provider.
#include <Python.h>

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/text.hpp"
#include "selfmend/manager.hpp"
#include "selfmend/own_methods.hpp"
#include "selfmend/parameters.hpp"
#include "selfmend/salesforce_address.hpp"
#include "selfmend/state.hpp"

namespace selfmend {
namespace {

using common::Ref;

// The context values in parameter order; the retry prompt takes the
// same ones first, so their positions are shared.
SELFMEND_PARAMETERS(SELFMEND_PROMPT_PARAMS, Context, context_count, prompt_params);
namespace retry {
SELFMEND_PARAMETERS(SELFMEND_RETRY_PARAMS, Position, count, params);
static_assert(std::size_t{failed_attempts} == std::size_t{context_count});
}  // namespace retry

constexpr std::size_t prompt_piece_count = 27;
using PromptPieces = PyObject* [prompt_piece_count];

// The pieces of the first prompt in order, all exact str; false with an
// error pending.
template <typename Values>
bool prompt_pieces(const State& s, const Values& v, PromptPieces& pieces) {
    // Only the address decides: the page itself is not consulted here.
    const int salesforce = salesforce::is_salesforce_address(s, v[page_url]);
    if (salesforce < 0) {
        return false;
    }
    PyObject* const in_order[] = {
        s[Text::opening],
        salesforce ? s[Text::salesforce_instructions] : s[Text::empty],
        s[Text::context_heading],
        v[feature_name],
        s[Text::scenario_label],
        v[scenario_name],
        s[Text::step_label],
        v[step_text],
        s[Text::action_label],
        v[action_context],
        s[Text::element_label],
        v[element_name],
        s[Text::url_label],
        v[page_url],
        s[Text::title_label],
        v[page_title],
        s[Text::salesforce_label],
        salesforce ? s[Text::salesforce_yes] : s[Text::salesforce_no],
        s[Text::failed_selector_heading],
        v[failed_selector],
        s[Text::instructions],
        v[element_name],
        s[Text::action_hint],
        v[action_context],
        s[Text::action_kinds],
        v[html_content],
        s[Text::answer_format],
    };
    static_assert(std::size(in_order) == prompt_piece_count);
    std::copy(std::begin(in_order), std::end(in_order), pieces);
    return true;
}

template <typename Values>
Ref first_prompt(const State& s, const Values& v) {
    PromptPieces pieces;
    return prompt_pieces(s, v, pieces) ? common::concat(pieces, prompt_piece_count) : Ref{};
}

// attempt[key], as an f-string replacement field shows it.
Ref attempt_field(PyObject* attempt, PyObject* key) {
    Ref value = common::get_item(attempt, key);
    return value ? common::format_field(value.get()) : Ref{};
}

// "  {number}. `{selector}` → ❌ {reason}\n", fields read in that order.
bool add_attempt_line(const State& s, common::TextBuilder& section, Py_ssize_t number,
                      PyObject* attempt) {
    Ref position = Ref::steal(PyLong_FromSsize_t(number));
    Ref selector = position ? attempt_field(attempt, s[Name::selector]) : Ref{};
    Ref reason = selector ? attempt_field(attempt, s[Name::reason]) : Ref{};
    return reason && section.add(s[Text::attempt_indent]) && section.add(position) &&
           section.add(s[Text::attempt_number_end]) && section.add(selector) &&
           section.add(s[Text::attempt_selector_end]) && section.add(reason) &&
           section.add(s[Text::attempt_line_end]);
}

// The section listing the rejected selectors, numbered from 1. The list
// is read as its iterator reads it, its length checked at every step.
Ref failed_section(const State& s, PyObject* failed_attempts) {
    common::TextBuilder section;
    if (!section.add(s[Text::retry_heading]) || !section.add(s[Text::retry_introduction])) {
        return {};
    }
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(failed_attempts); ++i) {
        Ref attempt = Ref::borrow(PyList_GET_ITEM(failed_attempts, i));
        if (!add_attempt_line(s, section, i + 1, attempt.get())) {
            return {};
        }
    }
    if (!section.add(s[Text::retry_closing])) {
        return {};
    }
    return section.build();
}

// self._build_prompt(**context), through the instance so overrides apply.
template <typename Values>
Ref base_prompt(const State& s, PyObject* self, const Values& v) {
    const int own = is_own_method(s, self, Name::_build_prompt);
    if (own != 0) {
        return own < 0 ? Ref{} : first_prompt(s, v);
    }
    PyObject* const values[] = {v[failed_selector], v[element_name], v[action_context],
                                v[step_text],       v[scenario_name], v[feature_name],
                                v[page_url],        v[page_title],    v[html_content]};
    return common::call_method_kw(self, s[Name::_build_prompt], values, s[Held::prompt_keywords]);
}

// The section goes before every HTML heading, or at the end when the
// prompt has none. The prompt is handled as whatever object
// _build_prompt returned.
Ref insert_section(const State& s, PyObject* prompt, PyObject* section) {
    PyObject* heading = s[Text::html_heading];
    const bool exact = PyUnicode_CheckExact(prompt);
    const int has_heading =
        exact ? PyUnicode_Contains(prompt, heading) : PySequence_Contains(prompt, heading);
    if (has_heading < 0) {
        return {};
    }
    if (has_heading) {
        Ref replacement = common::compose(section, s[Text::line_break], heading);
        if (!replacement) {
            return {};
        }
        return exact ? Ref::steal(PyUnicode_Replace(prompt, heading, replacement.get(), -1))
                     : common::call_method(prompt, s[Name::replace], {heading, replacement.get()});
    }
    if (exact) {
        return common::compose(prompt, s[Text::line_break], section);
    }
    Ref with_break = Ref::steal(PyNumber_Add(prompt, s[Text::line_break]));
    return with_break ? Ref::steal(PyNumber_Add(with_break.get(), section)) : Ref{};
}

}  // namespace

PyObject* Manager_build_prompt(const State& s, PyObject* /*self*/, PyObject* const* args,
                               Py_ssize_t nargs, PyObject* kwnames) {
    common::BoundArgs<context_count> a;
    if (!a.parse("_build_prompt", prompt_params, args, nargs, kwnames,
                 parameter_names(s, Held::prompt_keywords))) {
        return nullptr;
    }
    return first_prompt(s, a).release();
}

// The retry prompt made from the first prompt's own pieces in one pass;
// null without an error when that cannot be done (then the ordinary way
// applies).
template <typename Values>
Ref retry_in_one_pass(const State& s, const Values& v, PyObject* section, bool& failed) {
    PromptPieces pieces;
    Ref insert = common::compose(section, s[Text::line_break]);
    failed = !insert || !prompt_pieces(s, v, pieces);
    if (failed) {
        return {};
    }
    bool found = false;
    bool overflow = false;
    Ref prompt = common::join_inserting_before(pieces, prompt_piece_count, s[Text::html_heading],
                                               insert.get(), found, overflow);
    if (prompt || overflow) {
        return prompt;
    }
    if (found || PyErr_Occurred()) {
        failed = true;
        return {};
    }
    // No heading: the section goes at the end.
    PyObject* with_section[prompt_piece_count + 2];
    std::copy(std::begin(pieces), std::end(pieces), with_section);
    with_section[prompt_piece_count] = s[Text::line_break];
    with_section[prompt_piece_count + 1] = section;
    prompt = common::concat(with_section, prompt_piece_count + 2);
    failed = !prompt;
    return prompt;
}

PyObject* Manager_build_retry_prompt(const State& s, PyObject* self, PyObject* const* args,
                                     Py_ssize_t nargs, PyObject* kwnames) {
    common::BoundArgs<retry::count> a;
    if (!a.parse("_build_retry_prompt", retry::params, args, nargs, kwnames,
                 parameter_names(s, Held::retry_keywords))) {
        return nullptr;
    }
    Ref section = failed_section(s, a[retry::failed_attempts]);
    const int own = section ? is_own_method(s, self, Name::_build_prompt) : -1;
    if (own < 0) {
        return nullptr;
    }
    if (own > 0) {
        bool failed = false;
        Ref prompt = retry_in_one_pass(s, a, section.get(), failed);
        if (prompt || failed) {
            return prompt.release();
        }
    }
    Ref prompt = base_prompt(s, self, a);
    return prompt ? insert_section(s, prompt.get(), section.get()).release() : nullptr;
}

}  // namespace selfmend
