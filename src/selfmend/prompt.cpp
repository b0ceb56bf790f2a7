// The first prompt and the retry prompt sent to the AI provider.
#include <Python.h>

#include <array>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/text.hpp"
#include "selfmend/joined_text.hpp"
#include "selfmend/manager.hpp"
#include "selfmend/prompt_texts.hpp"
#include "selfmend/salesforce_domains.hpp"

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

// Only the address decides: the page itself is not consulted here.
int is_salesforce_url(PyObject* url) {
    Ref lowered = common::str_method(url, "lower");
    if (!lowered) {
        return -1;
    }
    for (const char* domain : {salesforce::main_site_domain, salesforce::lightning_domain}) {
        Ref needle = common::str(domain);
        if (!needle) {
            return -1;
        }
        const int found = PyUnicode_Contains(lowered.get(), needle.get());
        if (found != 0) {
            return found;
        }
    }
    return 0;
}

template <typename Values>
Ref first_prompt(const Values& v) {
    const int salesforce = is_salesforce_url(v[page_url]);
    if (salesforce < 0) {
        return {};
    }
    return join_text({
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
        text::answer_format,
    });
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
bool append_attempt_line(PyObject* pieces, Py_ssize_t number, PyObject* attempt) {
    Ref position = Ref::steal(PyLong_FromSsize_t(number));
    Ref number_text = position ? common::format_field(position.get()) : Ref{};
    if (!number_text) {
        return false;
    }
    Ref selector = attempt_field(attempt, "selector");
    if (!selector) {
        return false;
    }
    Ref reason = attempt_field(attempt, "reason");
    if (!reason) {
        return false;
    }
    for (const TextPiece& piece :
         {TextPiece(text::attempt_indent), TextPiece(number_text), TextPiece(text::attempt_number_end),
          TextPiece(selector), TextPiece(text::attempt_selector_end), TextPiece(reason),
          TextPiece(text::attempt_line_end)}) {
        if (!append_piece(pieces, piece)) {
            return false;
        }
    }
    return true;
}

// The section listing the rejected selectors, numbered from 1.
Ref failed_section(PyObject* failed_attempts) {
    Ref pieces = Ref::steal(PyList_New(0));
    if (!pieces || !append_piece(pieces.get(), text::retry_heading) ||
        !append_piece(pieces.get(), text::retry_introduction)) {
        return {};
    }
    Ref attempts = Ref::steal(PyObject_GetIter(failed_attempts));
    if (!attempts) {
        return {};
    }
    Py_ssize_t number = 0;
    while (Ref attempt = Ref::steal(PyIter_Next(attempts.get()))) {
        if (!append_attempt_line(pieces.get(), ++number, attempt.get())) {
            return {};
        }
    }
    if (PyErr_Occurred() || !append_piece(pieces.get(), text::retry_closing)) {
        return {};
    }
    return join_list(pieces.get());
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
        Ref replacement = join_text({section, "\n", heading});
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
