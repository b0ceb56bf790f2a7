// What attempt_heal remembers between requests: the selector that worked
// for a cache key, and the suggestions a key has rejected.
#include <Python.h>

#include "common/call.hpp"
#include "common/text.hpp"
#include "selfmend/log.hpp"
#include "selfmend/own_methods.hpp"
#include "selfmend/page.hpp"
#include "selfmend/request.hpp"

namespace selfmend {

using common::Ref;

namespace {

// `key in mapping`, then mapping[key]: 1 with `value` set, 0 when absent,
// -1 with an error pending. A dict answers both with one look-up (str keys
// compare without side effects); anything else gets both protocol calls.
int lookup(PyObject* mapping, PyObject* key, Ref& value) {
    if (PyDict_CheckExact(mapping)) {
        value = Ref::borrow(PyDict_GetItemWithError(mapping, key));
        return value ? 1 : (PyErr_Occurred() ? -1 : 0);
    }
    const int found = PySequence_Contains(mapping, key);
    if (found <= 0) {
        return found;
    }
    value = Ref::steal(PyObject_GetItem(mapping, key));
    return value ? 1 : -1;
}

}  // namespace

Ref make_cache_key(const State& s, PyObject* page, PyObject* failed_selector) {
    Ref url = page::url(s, page);
    return url ? common::compose(failed_selector, s[Text::bar], url.get()) : Ref{};
}

int find_cached(const Request& r, Ref& cached) {
    Ref cache = own_attribute(r.s, r.self, Name::_cache);
    return cache ? lookup(cache.get(), r.cache_key.get(), cached) : -1;
}

PyObject* answer_from_cache(const Request& r, Ref cached) {
    if (!log_composed(r.s, r.self, Level::Info, r.s[Text::cached_before], cached.get())) {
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
    Ref cache = own_attribute(r.s, r.self, Name::_cache);
    return cache && PyObject_SetItem(cache.get(), r.cache_key.get(), final_selector) == 0;
}

int rejected_in_earlier_request(const Request& r, PyObject* suggested) {
    Ref failed = own_attribute(r.s, r.self, Name::_failed_suggestions);
    if (!failed) {
        return -1;
    }
    Ref rejected;
    const int known = lookup(failed.get(), r.cache_key.get(), rejected);
    return known <= 0 ? known : PySequence_Contains(rejected.get(), suggested);
}

bool remember_rejection(const Request& r, PyObject* suggested) {
    Ref failed = own_attribute(r.s, r.self, Name::_failed_suggestions);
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
    if (!rejected) {
        return false;
    }
    if (PyList_CheckExact(rejected.get())) {
        return PyList_Append(rejected.get(), suggested) == 0;
    }
    return static_cast<bool>(common::call_method(rejected.get(), r.s[Name::append], {suggested}));
}

}  // namespace selfmend
