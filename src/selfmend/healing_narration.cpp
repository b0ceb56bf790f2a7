// The console lines that close a healing request: the failure summary and
// the success banner, both only with log_suggestions.
#include <Python.h>

#include "selfmend/compose.hpp"
#include "selfmend/request.hpp"

namespace selfmend {

using common::Ref;

// Prints in a fixed order and stops at the first failure: each step is tried only if the one
// before succeeded, so a false return may leave part of the summary already printed. The call
// count is built as a Python int first, so a failure there prints nothing.
bool print_failure_summary(const Request& r) {
    const State& s = r.s;
    Ref calls = Ref::steal(PyLong_FromSsize_t(r.ai_call_count));
    if (!calls ||
        !print_composed(s, s[Text::summary_title_before], calls.get(),
                        s[Text::summary_title_after]) ||
        !print_composed(s, s[Text::summary_original_before], r.failed_selector) ||
        !print_line(s, s[Text::summary_attempts])) {
        return false;
    }
    for (Py_ssize_t i = 0; i < r.record_count(); ++i) {
        // The reference keeps the record alive while its two fields are read and printed.
        Ref record = Ref::borrow(r.record_at(i));
        Ref selector = record_field(record.get(), s[Name::selector]);
        // The reason is fetched only once the selector is there, so the single test of `reason`
        // below covers a failure of either lookup.
        Ref reason = selector ? record_field(record.get(), s[Name::reason]) : Ref{};
        if (!reason ||
            !print_composed(s, s[Text::summary_attempt_before], selector.get(),
                            s[Text::summary_attempt_between], reason.get())) {
            return false;
        }
    }
    return print_line(s, s[Text::summary_hint]);
}

bool print_success_banner(const Request& r, PyObject* final_selector, PyObject* nth_idx) {
    const State& s = r.s;
    if (!print_line(s, s[Text::banner_title]) ||
        !print_composed(s, s[Text::banner_original_before], r.failed_selector) ||
        !print_composed(s, s[Text::banner_suggested_before], final_selector) ||
        !print_composed(s, s[Text::banner_element_before], r.element_name) ||
        !print_composed(s, s[Text::banner_action_before], r.action_context)) {
        return false;
    }
    // With a single call the line is left out; with a count of 3 it reads "🔄 Resuelto en intento
    // #3 de IA".
    if (r.ai_call_count > 1) {
        Ref calls = Ref::steal(PyLong_FromSsize_t(r.ai_call_count));
        if (!calls || !print_composed(s, s[Text::banner_retry_before], calls.get(),
                                      s[Text::banner_retry_after])) {
            return false;
        }
    }
    // None means that no single match was picked out of several, so the line is skipped. Otherwise
    // the index counts from zero and is shown counting from one: 0 prints as "#1". The sum is done
    // by Python's own addition, so an index that cannot be added to an int ends in a false return.
    if (nth_idx != Py_None) {
        Ref one = Ref::steal(PyLong_FromLong(1));
        Ref position = one ? Ref::steal(PyNumber_Add(nth_idx, one.get())) : Ref{};
        if (!position || !print_composed(s, s[Text::banner_several_before], position.get(),
                                         s[Text::banner_several_after])) {
            return false;
        }
    }
    return print_line(s, s[Text::banner_verified]);
}

}  // namespace selfmend
