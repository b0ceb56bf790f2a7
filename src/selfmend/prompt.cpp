// The first prompt and the retry prompt sent to the AI provider.
#include <Python.h>

#include <array>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/text.hpp"
#include "selfmend/manager.hpp"
#include "selfmend/prompt_texts.hpp"
#include "selfmend/salesforce_address.hpp"

namespace selfmend {
namespace {

using common::ArgType;
using common::Ref;
namespace text = prompt_text;

// The nine context values, in parameter order; both prompts take them.
enum Context : std::size_t {
    failed_selector,
    element_name,
    action_context,
    step_text,
    scenario_name,
    feature_name,
    page_url,
    page_title,
    html_content,
    context_count,
};

constexpr common::Param prompt_params[] = {
    {"failed_selector", ArgType::Str}, {"element_name", ArgType::Str},
    {"action_context", ArgType::Str},  {"step_text", ArgType::Str},
    {"scenario_name", ArgType::Str},   {"feature_name", ArgType::Str},
    {"page_url", ArgType::Str},        {"page_title", ArgType::Str},
    {"html_content", ArgType::Str},
};
static_assert(std::size(prompt_params) == context_count);

constexpr common::Param retry_params[] = {
    prompt_params[0], prompt_params[1], prompt_params[2], prompt_params[3], prompt_params[4],
    prompt_params[5], prompt_params[6], prompt_params[7], prompt_params[8],
    {"failed_attempts", ArgType::List},
};

template <typename Values>
Ref first_prompt(const Values& v) {
    // Only the address decides: the page itself is not consulted here.
    const int salesforce = salesforce::is_salesforce_address(v[page_url]);
    if (salesforce < 0) {
        return {};
    }
    return common::compose(
        text::opening,
        salesforce ? text::salesforce_instructions : "",
        text::context_heading,
        v[feature_name],
        text::scenario_label,
        v[scenario_name],
        text::step_label,
        v[step_text],
        text::action_label,
        v[action_context],
        text::element_label,
        v[element_name],
        text::url_label,
        v[page_url],
        text::title_label,
        v[page_title],
        text::salesforce_label,
        salesforce ? text::salesforce_yes : text::salesforce_no,
        text::failed_selector_heading,
        v[failed_selector],
        text::instructions,
        v[element_name],
        text::action_hint,
        v[action_context],
        text::action_kinds,
        v[html_content],
        text::answer_format);
}

// attempt[key], as an f-string replacement field shows it.
Ref attempt_field(PyObject* attempt, const char* key) {
    Ref name = common::str(key);
    if (!name) {
        return {};
    }
    Ref value = Ref::steal(PyObject_GetItem(attempt, name.get()));
    return value ? common::format_field(value.get()) : Ref{};
}

// "  {number}. `{selector}` → ❌ {reason}\n", fields read in that order.
bool add_attempt_line(common::TextBuilder& section, Py_ssize_t number, PyObject* attempt) {
    Ref position = Ref::steal(PyLong_FromSsize_t(number));
    Ref selector = position ? attempt_field(attempt, "selector") : Ref{};
    Ref reason = selector ? attempt_field(attempt, "reason") : Ref{};
    return reason && section.add(text::attempt_indent) && section.add(position) &&
           section.add(text::attempt_number_end) && section.add(selector) &&
           section.add(text::attempt_selector_end) && section.add(reason) &&
           section.add(text::attempt_line_end);
}

// The section listing the rejected selectors, numbered from 1.
Ref failed_section(PyObject* failed_attempts) {
    common::TextBuilder section;
    if (!section.add(text::retry_heading) || !section.add(text::retry_introduction)) {
        return {};
    }
    Ref attempts = Ref::steal(PyObject_GetIter(failed_attempts));
    if (!attempts) {
        return {};
    }
    Py_ssize_t number = 0;
    while (Ref attempt = Ref::steal(PyIter_Next(attempts.get()))) {
        if (!add_attempt_line(section, ++number, attempt.get())) {
            return {};
        }
    }
    if (PyErr_Occurred() || !section.add(text::retry_closing)) {
        return {};
    }
    return section.build();
}

// self._build_prompt(**context), through the instance so overrides apply.
template <typename Values>
Ref base_prompt(PyObject* self, const Values& v) {
    return common::call_method(self, "_build_prompt", {},
                               {
                                   {"failed_selector", v[failed_selector]},
                                   {"element_name", v[element_name]},
                                   {"action_context", v[action_context]},
                                   {"step_text", v[step_text]},
                                   {"scenario_name", v[scenario_name]},
                                   {"feature_name", v[feature_name]},
                                   {"page_url", v[page_url]},
                                   {"page_title", v[page_title]},
                                   {"html_content", v[html_content]},
                               });
}

// The section goes before every HTML heading, or at the end when the
// prompt has none. The prompt is handled as whatever object
// _build_prompt returned.
Ref insert_section(PyObject* prompt, PyObject* section) {
    Ref heading = common::str(text::html_heading);
    if (!heading) {
        return {};
    }
    const int has_heading = PySequence_Contains(prompt, heading.get());
    if (has_heading < 0) {
        return {};
    }
    if (has_heading) {
        Ref replacement = common::compose(section, "\n", heading);
        return replacement ? common::call_method(prompt, "replace", {heading.get(), replacement.get()})
                           : Ref{};
    }
    Ref line_break = common::str("\n");
    Ref with_break = line_break ? Ref::steal(PyNumber_Add(prompt, line_break.get())) : Ref{};
    return with_break ? Ref::steal(PyNumber_Add(with_break.get(), section)) : Ref{};
}

}  // namespace

SELFMEND_FASTCALL(Manager_build_prompt) {
    (void)self;
    common::BoundArgs<context_count> a;
    if (!a.parse("_build_prompt", prompt_params, args, nargs, kwnames)) {
        return nullptr;
    }
    return first_prompt(a).release();
}

SELFMEND_FASTCALL(Manager_build_retry_prompt) {
    common::BoundArgs<context_count + 1> a;
    if (!a.parse("_build_retry_prompt", retry_params, args, nargs, kwnames)) {
        return nullptr;
    }
    Ref section = failed_section(a[context_count]);
    if (!section) {
        return nullptr;
    }
    Ref prompt = base_prompt(self, a);
    return prompt ? insert_section(prompt.get(), section.get()).release() : nullptr;
}

}  // namespace selfmend
