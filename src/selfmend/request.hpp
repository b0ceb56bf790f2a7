// One healing request of attempt_heal, shared by the loop, the caches and
// the console narration.
#pragma once

#include <Python.h>

#include "common/call.hpp"
#include "common/ref.hpp"
#include "selfmend/state.hpp"

namespace selfmend {

// The caller's arguments (borrowed for the call) and what the loop gathers
// on the way.
struct Request {
    const State& s;
    PyObject* self;
    PyObject* page;
    PyObject* failed_selector;
    PyObject* element_name;
    PyObject* action_context;
    PyObject* step_text;
    PyObject* scenario_name;
    PyObject* feature_name;
    common::Ref cache_key;        // "{failed_selector}|{page_url}"
    common::Ref html_content;     // captured once, used in every prompt
    common::Ref failed_attempts;  // {"selector", "reason"} records of this request
    common::Ref max_ai_attempts;  // max_retries + 1
    Py_ssize_t ai_call_count = 0;

    Py_ssize_t record_count() const { return PyList_GET_SIZE(failed_attempts.get()); }
    // The records are read back from the list itself: the retry prompt
    // builder receives it and a subclass's builder may have touched it.
    PyObject* record_at(Py_ssize_t i) const { return PyList_GET_ITEM(failed_attempts.get(), i); }
};

// record[key]
inline common::Ref record_field(PyObject* record, PyObject* key) {
    return common::get_item(record, key);
}

// ---- the cache and the rejection memory (healing_cache.cpp) -----------

common::Ref make_cache_key(const State& s, PyObject* page, PyObject* failed_selector);
// 1 with `cached` set on a hit, 0 on a miss, -1 with an error pending.
int find_cached(const Request& r, common::Ref& cached);
PyObject* answer_from_cache(const Request& r, common::Ref cached);
bool remember_success(const Request& r, PyObject* final_selector);
// 1 when this key already rejected `suggested` in an earlier request.
int rejected_in_earlier_request(const Request& r, PyObject* suggested);
bool remember_rejection(const Request& r, PyObject* suggested);

// ---- console narration (healing_narration.cpp) -------------------------

bool print_failure_summary(const Request& r);
bool print_success_banner(const Request& r, PyObject* final_selector, PyObject* nth_idx);

}  // namespace selfmend
