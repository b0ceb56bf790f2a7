// attempt_heal: the one entry point of self-healing. It answers from the
// cache when it can; otherwise it asks the AI for a selector up to
// max_retries + 1 times, verifies each new suggestion on the live page,
// records every verdict, and remembers what worked and what did not for the
// next request with the same failed selector on the same address.
//
// The manager's own steps are called through the instance by name, so a
// subclass that overrides one of them is honoured. One request at a time
// runs per manager (a provider may still heal again from inside one).
#include <Python.h>

#include <utility>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/errors.hpp"
#include "selfmend/compose.hpp"
#include "selfmend/manager.hpp"
#include "selfmend/own_methods.hpp"
#include "selfmend/page.hpp"
#include "selfmend/parameters.hpp"
#include "selfmend/request.hpp"

namespace selfmend {
namespace {

using common::Ref;

namespace heal_args {
// One parameter list yields the positions that index the bound arguments, their count and the
// table given to parse(), so the three cannot drift apart.
SELFMEND_PARAMETERS(SELFMEND_HEAL_PARAMS, Position, count, params);
}  // namespace heal_args

// How one AI call ended. Next lets the loop go on if calls are left, NoAnswer stops it without an
// error, Accepted leads to succeed(), and Failed means a Python error is pending and nullptr must
// be returned.
enum class Pass { Next, NoAnswer, Accepted, Failed };

// `next`, or Failed when the step before it left an error pending.
Pass then(bool ok, Pass next) { return ok ? next : Pass::Failed; }

// 1, 0, or -1 with an error pending.
int attribute_truth(const State& s, PyObject* self, Name name) {
    Ref value = own_attribute(s, self, name);
    return value ? common::truth(value.get()) : -1;
}

// The value is an arbitrary Python object, so it is compared by Python's own rules instead of
// being converted to a C long, which could overflow. Gives 1, 0, or -1 with an error pending.
int compare_number(PyObject* value, long number, int op) {
    Ref other = Ref::steal(PyLong_FromLong(number));
    return other ? PyObject_RichCompareBool(value, other.get(), op) : -1;
}

// ---- failed-attempt records -------------------------------------------

bool add_record(const Request& r, PyObject* selector, PyObject* reason) {
    // The dict and the list take their own references, so the list keeps the record alive after
    // this Ref is gone. These records feed both the repeat check and the retry prompt.
    Ref record = Ref::steal(PyDict_New());
    return record && PyDict_SetItem(record.get(), r.s[Name::selector], selector) == 0 &&
           PyDict_SetItem(record.get(), r.s[Name::reason], reason) == 0 &&
           PyList_Append(r.failed_attempts.get(), record.get()) == 0;
}

// 1 when the AI repeats a suggestion already turned down in this request.
int repeated_in_this_request(const Request& r, PyObject* suggested) {
    // The count is read on each turn and the record is held by a Ref, because a comparison may run
    // Python code and the list has been handed to the retry prompt step, which could change it.
    for (Py_ssize_t i = 0; i < r.record_count(); ++i) {
        Ref record = Ref::borrow(r.record_at(i));
        Ref selector = record_field(record.get(), r.s[Name::selector]);
        if (!selector) {
            return -1;
        }
        const int same = PyObject_RichCompareBool(selector.get(), suggested, Py_EQ);
        // Passes on both a match (1) and a failed comparison (-1); only 0 moves on to the next
        // record.
        if (same != 0) {
            return same;
        }
    }
    return 0;
}

// ---- asking the AI ----------------------------------------------------

// The first prompt while nothing was turned down, then the retry prompt
// listing what was; the address and title are read anew for each.
Ref build_prompt(const Request& r) {
    Ref url = page::url(r.s, r.page);
    Ref title = url ? page::title(r.s, r.page) : Ref{};
    // A failed address leaves title null as well, so this one test covers both reads.
    if (!title) {
        return {};
    }
    // The order must follow the keyword tuples, and failed_attempts must stay last because the
    // first prompt leaves it off.
    PyObject* const context[] = {
        r.failed_selector, r.element_name,  r.action_context, r.step_text,
        r.scenario_name,   r.feature_name,  url.get(),        title.get(),
        r.html_content.get(), r.failed_attempts.get(),
    };
    const bool retry = r.record_count() != 0;
    PyObject* keywords = r.s[retry ? Held::retry_keywords : Held::prompt_keywords];
    // The length of the keyword tuple decides how many values are passed: by the documented
    // signatures, nine for the first prompt and ten for a retry. A tuple longer than the array
    // would read past its end.
    const std::span<PyObject* const> values(context, PyTuple_GET_SIZE(keywords));
    return retry ? call_step(r.s, r.self, Name::_build_retry_prompt, Manager_build_retry_prompt,
                             values, keywords)
                 : call_step(r.s, r.self, Name::_build_prompt, Manager_build_prompt, values,
                             keywords);
}

bool register_healing(const Request& r, PyObject* suggested_selector, PyObject* success) {
    Ref url = page::url(r.s, r.page);
    if (!url) {
        return false;
    }
    // Positions must match register_keywords. The address is read at this moment, so it may differ
    // from the one in the cache key if the page has moved on.
    PyObject* const values[] = {r.failed_selector, suggested_selector, r.element_name,
                                r.action_context,  r.step_text,        r.scenario_name,
                                r.feature_name,    url.get(),          success};
    return static_cast<bool>(call_step(r.s, r.self, Name::_register_healing,
                                       Manager_register_healing, values,
                                       r.s[Held::register_keywords]));
}

// ---- a rejected suggestion --------------------------------------------

// page.locator(selector).count(), or 0 when the page cannot tell.
Ref count_matches(const Request& r, PyObject* selector) {
    Ref locator = page::locator(r.s, r.page, selector);
    Ref count = locator ? page::count(r.s, locator.get()) : Ref{};
    if (count) {
        return count;
    }
    // Reached with an error pending from locator or count. If catch_exception does not take it, it
    // goes on to the caller; otherwise the count becomes 0 and the reason reads as no match.
    if (!common::catch_exception()) {
        return {};
    }
    return Ref::steal(PyLong_FromLong(0));
}

// Turns the count into the reason shown to the AI: 0 gives reason_no_match, 3 gives "3" followed
// by reason_several_after, and 1 falls through to reason_not_usable, since the element exists but
// failed verification.
Ref rejection_reason(const State& s, PyObject* count) {
    const int none = compare_number(count, 0, Py_EQ);
    if (none != 0) {
        return none < 0 ? Ref{} : Ref::borrow(s[Text::reason_no_match]);
    }
    const int several = compare_number(count, 1, Py_GT);
    if (several != 0) {
        return several < 0 ? Ref{} : common::compose(count, s[Text::reason_several_after]);
    }
    return Ref::borrow(s[Text::reason_not_usable]);
}

// With max_ai_attempts at 3, made counts of 0, 1 and 2 give 1, and 3 gives 0. The limit stays a
// Python object, so the comparison is Python's and can fail with -1.
int calls_left(const Request& r) {
    Ref made = Ref::steal(PyLong_FromSsize_t(r.ai_call_count));
    return made ? PyObject_RichCompareBool(made.get(), r.max_ai_attempts.get(), Py_LT) : -1;
}

bool reject(const Request& r, PyObject* suggested) {
    const State& s = r.s;
    Ref count = count_matches(r, suggested);
    Ref reason = count ? rejection_reason(s, count.get()) : Ref{};
    // The record serves this request's retry prompt, remember_rejection serves later requests with
    // the same key. The chain stops at the first failure, but what earlier steps stored stays
    // stored.
    if (!reason || !add_record(r, suggested, reason.get()) ||
        !print_composed(s, s[Text::rejection_before], reason.get()) ||
        !remember_rejection(r, suggested) || !register_healing(r, suggested, Py_False)) {
        return false;
    }
    const int more = calls_left(r);
    // The current call is already counted, so the message appears only when another one will
    // really follow.
    return more == 0 || (more > 0 && print_line(s, s[Text::asking_again]));
}

// ---- one AI call ------------------------------------------------------

Pass make_pass(Request& r, Ref& suggested) {
    const State& s = r.s;
    // Counted before anything can fail or be turned down, so repeated suggestions use up calls
    // too. This is what bounds the loop when the AI keeps giving the same answer.
    ++r.ai_call_count;
    Ref prompt = build_prompt(r);
    Ref number = prompt ? Ref::steal(PyLong_FromSsize_t(r.ai_call_count)) : Ref{};
    if (!number || !print_composed(s, s[Text::ai_call_before], number.get(), s[Text::ai_call_after])) {
        return Pass::Failed;
    }
    suggested = call_step(s, r.self, Name::_call_gemini, Manager_call_gemini, {prompt.get()});
    const int answered = suggested ? common::truth(suggested.get()) : -1;
    if (answered < 0) {
        return Pass::Failed;
    }
    if (answered == 0) {
        return then(print_line(s, s[Text::no_suggestion]), Pass::NoAnswer);
    }
    if (!print_composed(s, s[Text::suggestion_before], suggested.get())) {
        return Pass::Failed;
    }
    // Must come before the look-up of earlier rejections: reject() writes to that same store under
    // the same key, so a suggestion turned down a moment ago would otherwise be taken for one from
    // an earlier request and recorded twice.
    const int repeated = repeated_in_this_request(r, suggested.get());
    if (repeated != 0) {
        return then(repeated > 0 && print_line(s, s[Text::repeated]), Pass::Next);
    }
    const int known = rejected_in_earlier_request(r, suggested.get());
    if (known != 0) {
        // Recorded although it was not verified again, so that the next prompt is a retry prompt
        // that lists it.
        return then(known > 0 && print_line(s, s[Text::rejected_earlier]) &&
                        add_record(r, suggested.get(), s[Text::reason_rejected_earlier]),
                    Pass::Next);
    }
    Ref verified = call_step(s, r.self, Name::_verify_selector, Manager_verify_selector,
                             {r.page, suggested.get()});
    const int accepted = verified ? common::truth(verified.get()) : -1;
    // Here 1 becomes Accepted and -1 becomes Failed, with the error still pending.
    if (accepted != 0) {
        return then(accepted > 0, Pass::Accepted);
    }
    return then(reject(r, suggested.get()), Pass::Next);
}

// ---- the two endings --------------------------------------------------

bool give_up(const Request& r) {
    const int wanted = attribute_truth(r.s, r.self, Name::log_suggestions);
    // With logging off or no records there is nothing to print, which counts as success; only a
    // failed attribute read (-1) gives false.
    if (wanted <= 0 || r.record_count() == 0) {
        return wanted >= 0;
    }
    return print_failure_summary(r);
}

PyObject* succeed(const Request& r, PyObject* suggested) {
    const State& s = r.s;
    Ref nth_idx = common::get_attr_or_none(r.self, s[Name::_verified_nth_index]);
    if (!nth_idx) {
        return nullptr;
    }
    // None keeps the suggestion as it is. With an index of 1 the result is the suggestion, the
    // suffix text and then "1". This final text is what gets registered, cached and returned, so a
    // later cache hit yields the same selector.
    Ref final_selector = nth_idx.get() == Py_None
                             ? Ref::borrow(suggested)
                             : common::compose(suggested, s[Text::nth_suffix_before], nth_idx.get());
    // Registration comes first, so if it fails the selector is not cached and the caller gets the
    // error.
    if (!final_selector || !register_healing(r, final_selector.get(), Py_True) ||
        !remember_success(r, final_selector.get())) {
        return nullptr;
    }
    const int wanted = attribute_truth(s, r.self, Name::log_suggestions);
    if (wanted < 0 ||
        (wanted > 0 && !print_success_banner(r, final_selector.get(), nth_idx.get()))) {
        return nullptr;
    }
    return final_selector.release();
}

// ---- the request ------------------------------------------------------

bool prepare_loop(Request& r) {
    const State& s = r.s;
    r.html_content = call_step(s, r.self, Name::_capture_relevant_html,
                               Manager_capture_relevant_html, {r.page});
    if (!r.html_content) {
        return false;
    }
    r.failed_attempts = Ref::steal(PyList_New(0));
    if (!r.failed_attempts) {
        return false;
    }
    Ref max_retries = own_attribute(s, r.self, Name::max_retries);
    Ref one = Ref::steal(PyLong_FromLong(1));
    if (!max_retries || !one) {
        return false;
    }
    // The first call plus the retries: max_retries of 2 allows 3 calls, 0 allows one, and -1
    // allows none, so the request ends in None. The sum is taken once, so changing the attribute
    // during a request does not move its limit.
    r.max_ai_attempts = Ref::steal(PyNumber_Add(max_retries.get(), one.get()));
    return r.max_ai_attempts && print_composed(s, s[Text::header_before], r.max_ai_attempts.get(),
                                               s[Text::header_after]);
}

PyObject* run_loop(Request& r) {
    // Declared outside the loop so that succeed() receives the text set by the accepting pass.
    Ref suggested;
    for (;;) {
        const int more = calls_left(r);
        if (more < 0) {
            return nullptr;
        }
        if (more == 0) {
            break;
        }
        const Pass pass = make_pass(r, suggested);
        if (pass == Pass::Failed) {
            return nullptr;
        }
        if (pass == Pass::Accepted) {
            return succeed(r, suggested.get());
        }
        if (pass == Pass::NoAnswer) {
            break;
        }
    }
    // Reached when the calls are used up or the AI gave no answer. Both end in None, not in an
    // exception.
    if (!give_up(r)) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* heal(Request& r) {
    const int enabled = attribute_truth(r.s, r.self, Name::enabled);
    if (enabled <= 0) {
        return enabled < 0 ? nullptr : Py_NewRef(Py_None);
    }
    r.cache_key = make_cache_key(r.s, r.page, r.failed_selector);
    if (!r.cache_key) {
        return nullptr;
    }
    Ref cached;
    const int hit = find_cached(r, cached);
    if (hit != 0) {
        // A hit is returned as stored, without checking it on the page. A stored None is a hit as
        // well and answers None without asking the AI.
        return hit < 0 ? nullptr : answer_from_cache(r, std::move(cached));
    }
    // Only whether a provider exists matters here; _call_gemini fetches it.
    Ref provider = call_step(r.s, r.self, Name::_get_provider, Manager_get_provider, {});
    // Asked for only after the cache has missed, so a cached answer does not need a provider.
    const int available = provider ? common::truth(provider.get()) : -1;
    if (available <= 0) {
        return available < 0 ? nullptr : Py_NewRef(Py_None);
    }
    return prepare_loop(r) ? run_loop(r) : nullptr;
}

}  // namespace

PyObject* Manager_attempt_heal(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
    common::BoundArgs<heal_args::count> a;
    const State* s = state_of(self);
    if (s == nullptr ||
        !a.parse("attempt_heal", heal_args::params, args, nargs, kwnames,
                 parameter_names(*s, Held::heal_keywords))) {
        return nullptr;
    }
    PyObject* empty = (*s)[Text::empty];
    // An optional argument that was not passed is null here and becomes the empty text, so the
    // later steps can rely on real objects.
    auto or_empty = [empty](PyObject* value) { return value != nullptr ? value : empty; };
    // Filled by position, so the order must follow the fields of Request. The html, key, records
    // and call count are set later, by heal() and the functions it calls.
    Request request{*s,
                    self,
                    a[heal_args::page],
                    a[heal_args::failed_selector],
                    a[heal_args::element_name],
                    a[heal_args::action_context],
                    or_empty(a[heal_args::step_text]),
                    or_empty(a[heal_args::scenario_name]),
                    or_empty(a[heal_args::feature_name])};
    // The lock needs a name: an unnamed temporary would be released at the end of the statement.
    // It is held across the AI calls until heal() has returned, and is released before the request
    // drops its references, as locals are destroyed in reverse order.
    common::LockScope serialised(reinterpret_cast<ManagerObject*>(self)->heal_lock);
    return serialised ? heal(request) : nullptr;
}

}  // namespace selfmend
