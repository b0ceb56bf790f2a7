// attempt_heal: the one entry point of self-healing. It answers from the
// cache when it can; otherwise it asks the AI for a selector up to
// max_retries + 1 times, verifies each new suggestion on the live page,
// records every verdict, and remembers what worked and what did not for the
// next request with the same failed selector on the same address.
//
// The manager's own steps are called through the instance by name, so a
// subclass that overrides one of them is honoured.
#include <Python.h>

#include <span>

#include <utility>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/errors.hpp"
#include "selfmend/compose.hpp"
#include "selfmend/healing_messages.hpp"
#include "selfmend/manager.hpp"
#include "selfmend/page.hpp"

namespace selfmend {
namespace {

using common::Ref;
namespace text = healing_text;

// One healing request: the caller's arguments (borrowed for the call) and
// what the loop gathers on the way.
struct Request {
    PyObject* self;
    PyObject* page;
    PyObject* failed_selector;
    PyObject* element_name;
    PyObject* action_context;
    PyObject* step_text;
    PyObject* scenario_name;
    PyObject* feature_name;
    Ref cache_key;          // "{failed_selector}|{page_url}"
    Ref html_content;       // captured once, used in every prompt
    Ref failed_attempts;    // {"selector", "reason"} records of this request
    Ref max_ai_attempts;    // max_retries + 1
    Py_ssize_t ai_call_count = 0;
};

enum class Pass { Next, NoAnswer, Accepted, Failed };

// `next`, or Failed when the step before it left an error pending.
Pass then(bool ok, Pass next) { return ok ? next : Pass::Failed; }

// 1, 0, or -1 with an error pending.
int attribute_truth(PyObject* self, const char* name) {
    Ref value = common::get_attr(self, name);
    return value ? common::truth(value.get()) : -1;
}

int compare_number(PyObject* value, long number, int op) {
    Ref other = Ref::steal(PyLong_FromLong(number));
    return other ? PyObject_RichCompareBool(value, other.get(), op) : -1;
}

// ---- the cache --------------------------------------------------------

Ref make_cache_key(PyObject* page, PyObject* failed_selector) {
    Ref url = page::url(page);
    return url ? common::compose(failed_selector, "|", url.get()) : Ref{};
}

// 1 with `cached` set on a hit, 0 on a miss, -1 with an error pending.
int find_cached(const Request& r, Ref& cached) {
    Ref cache = common::get_attr(r.self, "_cache");
    if (!cache) {
        return -1;
    }
    const int found = PySequence_Contains(cache.get(), r.cache_key.get());
    if (found <= 0) {
        return found;
    }
    cached = Ref::steal(PyObject_GetItem(cache.get(), r.cache_key.get()));
    return cached ? 1 : -1;
}

PyObject* answer_from_cache(const Request& r, Ref cached) {
    if (!log_composed(r.self, Level::Info, text::cached_before, cached.get())) {
        return nullptr;
    }
    // The framework may write to _cache; what comes out must still be a
    // selector text (or None).
    if (cached.get() != Py_None && !PyUnicode_CheckExact(cached.get())) {
        PyErr_Format(PyExc_TypeError, "cached selector must be str or None, not %s",
                     Py_TYPE(cached.get())->tp_name);
        return nullptr;
    }
    return cached.release();
}

bool remember_success(const Request& r, PyObject* final_selector) {
    Ref cache = common::get_attr(r.self, "_cache");
    return cache && PyObject_SetItem(cache.get(), r.cache_key.get(), final_selector) == 0;
}

// 1 when this key already rejected `suggested` in an earlier request.
int rejected_in_earlier_request(const Request& r, PyObject* suggested) {
    Ref failed = common::get_attr(r.self, "_failed_suggestions");
    if (!failed) {
        return -1;
    }
    const int known = PySequence_Contains(failed.get(), r.cache_key.get());
    if (known <= 0) {
        return known;
    }
    Ref rejected = Ref::steal(PyObject_GetItem(failed.get(), r.cache_key.get()));
    return rejected ? PySequence_Contains(rejected.get(), suggested) : -1;
}

bool remember_rejection(const Request& r, PyObject* suggested) {
    Ref failed = common::get_attr(r.self, "_failed_suggestions");
    if (!failed) {
        return false;
    }
    const int known = PySequence_Contains(failed.get(), r.cache_key.get());
    if (known < 0) {
        return false;
    }
    if (known == 0) {
        Ref fresh = Ref::steal(PyList_New(0));
        if (!fresh || PyObject_SetItem(failed.get(), r.cache_key.get(), fresh.get()) < 0) {
            return false;
        }
    }
    Ref rejected = Ref::steal(PyObject_GetItem(failed.get(), r.cache_key.get()));
    return rejected && common::call_method(rejected.get(), "append", {suggested});
}

// ---- failed-attempt records -------------------------------------------

bool add_record(const Request& r, PyObject* selector, PyObject* reason) {
    Ref record = Ref::steal(PyDict_New());
    return record && PyDict_SetItemString(record.get(), "selector", selector) == 0 &&
           PyDict_SetItemString(record.get(), "reason", reason) == 0 &&
           PyList_Append(r.failed_attempts.get(), record.get()) == 0;
}

bool add_record(const Request& r, PyObject* selector, const char* reason) {
    Ref reason_text = common::str(reason);
    return reason_text && add_record(r, selector, reason_text.get());
}

Ref record_field(PyObject* record, const char* key) {
    Ref name = common::str(key);
    return name ? Ref::steal(PyObject_GetItem(record, name.get())) : Ref{};
}

// The records are read back from the list itself: the retry prompt builder
// receives it and a subclass's builder may have touched it.
Ref record_at(const Request& r, Py_ssize_t i) {
    return Ref::borrow(PyList_GET_ITEM(r.failed_attempts.get(), i));
}

Py_ssize_t record_count(const Request& r) { return PyList_GET_SIZE(r.failed_attempts.get()); }

// 1 when the AI repeats a suggestion already turned down in this request.
int repeated_in_this_request(const Request& r, PyObject* suggested) {
    for (Py_ssize_t i = 0; i < record_count(r); ++i) {
        Ref record = record_at(r, i);
        Ref selector = record_field(record.get(), "selector");
        if (!selector) {
            return -1;
        }
        const int same = PyObject_RichCompareBool(selector.get(), suggested, Py_EQ);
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
    Ref url = page::url(r.page);
    Ref title = url ? page::title(r.page) : Ref{};
    if (!title) {
        return {};
    }
    const common::Keyword context[] = {
        {"failed_selector", r.failed_selector}, {"element_name", r.element_name},
        {"action_context", r.action_context},   {"step_text", r.step_text},
        {"scenario_name", r.scenario_name},     {"feature_name", r.feature_name},
        {"page_url", url.get()},                {"page_title", title.get()},
        {"html_content", r.html_content.get()}, {"failed_attempts", r.failed_attempts.get()},
    };
    const bool retry = record_count(r) != 0;
    const std::span<const common::Keyword> keywords(context, retry ? 10 : 9);
    return common::call_method(r.self, retry ? "_build_retry_prompt" : "_build_prompt", {},
                               keywords);
}

bool register_healing(const Request& r, PyObject* suggested_selector, PyObject* success) {
    Ref url = page::url(r.page);
    return url && common::call_method(r.self, "_register_healing", {},
                                      {{"failed_selector", r.failed_selector},
                                       {"suggested_selector", suggested_selector},
                                       {"element_name", r.element_name},
                                       {"action_context", r.action_context},
                                       {"step_text", r.step_text},
                                       {"scenario_name", r.scenario_name},
                                       {"feature_name", r.feature_name},
                                       {"page_url", url.get()},
                                       {"success", success}});
}

// ---- a rejected suggestion --------------------------------------------

// page.locator(selector).count(), or 0 when the page cannot tell.
Ref count_matches(PyObject* page, PyObject* selector) {
    Ref locator = page::locator(page, selector);
    Ref count = locator ? page::count(locator.get()) : Ref{};
    if (count) {
        return count;
    }
    if (!common::catch_exception()) {
        return {};
    }
    return Ref::steal(PyLong_FromLong(0));
}

Ref rejection_reason(PyObject* count) {
    const int none = compare_number(count, 0, Py_EQ);
    if (none != 0) {
        return none < 0 ? Ref{} : common::str(text::reason_no_match);
    }
    const int several = compare_number(count, 1, Py_GT);
    if (several != 0) {
        return several < 0 ? Ref{} : common::compose(count, text::reason_several_after);
    }
    return common::str(text::reason_not_usable);
}

int calls_left(const Request& r) {
    Ref made = Ref::steal(PyLong_FromSsize_t(r.ai_call_count));
    return made ? PyObject_RichCompareBool(made.get(), r.max_ai_attempts.get(), Py_LT) : -1;
}

bool reject(const Request& r, PyObject* suggested) {
    Ref count = count_matches(r.page, suggested);
    Ref reason = count ? rejection_reason(count.get()) : Ref{};
    if (!reason || !add_record(r, suggested, reason.get()) ||
        !print_composed(text::rejection_before, reason.get()) ||
        !remember_rejection(r, suggested) || !register_healing(r, suggested, Py_False)) {
        return false;
    }
    const int more = calls_left(r);
    return more == 0 || (more > 0 && common::print_line(text::asking_again));
}

// ---- one AI call ------------------------------------------------------

Pass make_pass(Request& r, Ref& suggested) {
    ++r.ai_call_count;
    Ref prompt = build_prompt(r);
    Ref number = Ref::steal(PyLong_FromSsize_t(r.ai_call_count));
    if (!prompt || !number ||
        !print_composed(text::ai_call_before, number.get(), text::ai_call_after)) {
        return Pass::Failed;
    }
    suggested = common::call_method(r.self, "_call_gemini", {prompt.get()});
    const int answered = suggested ? common::truth(suggested.get()) : -1;
    if (answered < 0) {
        return Pass::Failed;
    }
    if (answered == 0) {
        return then(common::print_line(text::no_suggestion), Pass::NoAnswer);
    }
    if (!print_composed(text::suggestion_before, suggested.get())) {
        return Pass::Failed;
    }
    const int repeated = repeated_in_this_request(r, suggested.get());
    if (repeated != 0) {
        return then(repeated > 0 && common::print_line(text::repeated), Pass::Next);
    }
    const int known = rejected_in_earlier_request(r, suggested.get());
    if (known != 0) {
        return then(known > 0 && common::print_line(text::rejected_earlier) &&
                        add_record(r, suggested.get(), text::reason_rejected_earlier),
                    Pass::Next);
    }
    Ref verified = common::call_method(r.self, "_verify_selector", {r.page, suggested.get()});
    const int accepted = verified ? common::truth(verified.get()) : -1;
    if (accepted != 0) {
        return then(accepted > 0, Pass::Accepted);
    }
    return then(reject(r, suggested.get()), Pass::Next);
}

// ---- the two endings --------------------------------------------------

bool print_failure_summary(const Request& r) {
    const int wanted = attribute_truth(r.self, "log_suggestions");
    if (wanted < 0) {
        return false;
    }
    if (wanted == 0 || record_count(r) == 0) {
        return true;
    }
    Ref calls = Ref::steal(PyLong_FromSsize_t(r.ai_call_count));
    if (!calls ||
        !print_composed(text::summary_title_before, calls.get(), text::summary_title_after) ||
        !print_composed(text::summary_original_before, r.failed_selector) ||
        !common::print_line(text::summary_attempts)) {
        return false;
    }
    for (Py_ssize_t i = 0; i < record_count(r); ++i) {
        Ref record = record_at(r, i);
        Ref selector = record_field(record.get(), "selector");
        Ref reason = selector ? record_field(record.get(), "reason") : Ref{};
        if (!reason || !print_composed(text::summary_attempt_before, selector.get(),
                                       text::summary_attempt_between, reason.get())) {
            return false;
        }
    }
    return common::print_line(text::summary_hint);
}

bool print_success_banner(const Request& r, PyObject* final_selector, PyObject* nth_idx) {
    if (!common::print_line(text::banner_title) ||
        !print_composed(text::banner_original_before, r.failed_selector) ||
        !print_composed(text::banner_suggested_before, final_selector) ||
        !print_composed(text::banner_element_before, r.element_name) ||
        !print_composed(text::banner_action_before, r.action_context)) {
        return false;
    }
    if (r.ai_call_count > 1) {
        Ref calls = Ref::steal(PyLong_FromSsize_t(r.ai_call_count));
        if (!calls ||
            !print_composed(text::banner_retry_before, calls.get(), text::banner_retry_after)) {
            return false;
        }
    }
    if (nth_idx != Py_None) {
        Ref one = Ref::steal(PyLong_FromLong(1));
        Ref position = one ? Ref::steal(PyNumber_Add(nth_idx, one.get())) : Ref{};
        if (!position || !print_composed(text::banner_several_before, position.get(),
                                         text::banner_several_after)) {
            return false;
        }
    }
    return common::print_line(text::banner_verified);
}

PyObject* succeed(const Request& r, PyObject* suggested) {
    Ref nth_idx = common::get_attr_or_none(r.self, "_verified_nth_index");
    if (!nth_idx) {
        return nullptr;
    }
    Ref final_selector = nth_idx.get() == Py_None
                             ? Ref::borrow(suggested)
                             : common::compose(suggested, text::nth_suffix_before, nth_idx.get());
    if (!final_selector || !register_healing(r, final_selector.get(), Py_True) ||
        !remember_success(r, final_selector.get())) {
        return nullptr;
    }
    const int wanted = attribute_truth(r.self, "log_suggestions");
    if (wanted < 0 ||
        (wanted > 0 && !print_success_banner(r, final_selector.get(), nth_idx.get()))) {
        return nullptr;
    }
    return final_selector.release();
}

// ---- the request ------------------------------------------------------

bool prepare_loop(Request& r) {
    r.html_content = common::call_method(r.self, "_capture_relevant_html", {r.page});
    if (!r.html_content) {
        return false;
    }
    r.failed_attempts = Ref::steal(PyList_New(0));
    if (!r.failed_attempts) {
        return false;
    }
    Ref max_retries = common::get_attr(r.self, "max_retries");
    Ref one = Ref::steal(PyLong_FromLong(1));
    if (!max_retries || !one) {
        return false;
    }
    r.max_ai_attempts = Ref::steal(PyNumber_Add(max_retries.get(), one.get()));
    return r.max_ai_attempts &&
           print_composed(text::header_before, r.max_ai_attempts.get(), text::header_after);
}

PyObject* run_loop(Request& r) {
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
    if (!print_failure_summary(r)) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* heal(Request& r) {
    const int enabled = attribute_truth(r.self, "enabled");
    if (enabled <= 0) {
        return enabled < 0 ? nullptr : Py_NewRef(Py_None);
    }
    r.cache_key = make_cache_key(r.page, r.failed_selector);
    if (!r.cache_key) {
        return nullptr;
    }
    Ref cached;
    const int hit = find_cached(r, cached);
    if (hit != 0) {
        return hit < 0 ? nullptr : answer_from_cache(r, std::move(cached));
    }
    // Only whether a provider exists matters here; _call_gemini fetches it.
    Ref provider = common::call_method(r.self, "_get_provider");
    const int available = provider ? common::truth(provider.get()) : -1;
    if (available <= 0) {
        return available < 0 ? nullptr : Py_NewRef(Py_None);
    }
    return prepare_loop(r) ? run_loop(r) : nullptr;
}

}  // namespace

SELFMEND_FASTCALL(Manager_attempt_heal) {
    using common::ArgType;
    static constexpr common::Param params[] = {
        {"page"},
        {"failed_selector", ArgType::Str},
        {"element_name", ArgType::Str},
        {"action_context", ArgType::Str},
        {"step_text", ArgType::Str, false},
        {"scenario_name", ArgType::Str, false},
        {"feature_name", ArgType::Str, false},
    };
    common::BoundArgs<7> a;
    if (!a.parse("attempt_heal", params, args, nargs, kwnames)) {
        return nullptr;
    }
    Ref empty = common::str("");
    if (!empty) {
        return nullptr;
    }
    auto or_empty = [&empty](PyObject* value) { return value != nullptr ? value : empty.get(); };
    Request request{self, a[0], a[1], a[2], a[3], or_empty(a[4]), or_empty(a[5]), or_empty(a[6])};
    return heal(request);
}

}  // namespace selfmend
