// Trying a suggested selector on the live page before it is accepted: it
// must match, a single match must be usable, and among several matches the
// first visible of the first two is chosen (handed over in
// `_verified_nth_index`, since the result itself is only a verdict).
#include <Python.h>

#include "common/args.hpp"
#include "common/call.hpp"
#include "selfmend/compose.hpp"
#include "selfmend/manager.hpp"
#include "selfmend/own_methods.hpp"
#include "selfmend/page.hpp"

namespace selfmend {
namespace {

using common::Ref;

// At most this many matches are examined, however many there are: each
// check is a round trip to the browser.
constexpr Py_ssize_t max_candidates = 2;

bool set_nth_index(const State& s, PyObject* self, PyObject* index) {
    return set_own_attribute(s, self, Name::_verified_nth_index, index);
}

// Which of none, one or several matches `count` says, compared as the
// interpreter compares it with 0 and 1 (an exact int read once).
enum class Matches { none, one, several, error };

Matches classify_count(PyObject* count) {
    if (PyLong_CheckExact(count)) {
#if PY_VERSION_HEX >= 0x030C0000
        // A count is a small int: its value is read straight off the object.
        const auto* number = reinterpret_cast<PyLongObject*>(count);
        if (PyUnstable_Long_IsCompact(number)) {
            const Py_ssize_t value = PyUnstable_Long_CompactValue(number);
            return value == 0 ? Matches::none : value == 1 ? Matches::one : Matches::several;
        }
#endif
        int overflow = 0;
        const long value = PyLong_AsLongAndOverflow(count, &overflow);
        if (overflow == 0 && (value == 0 || value == 1)) {
            return value == 0 ? Matches::none : Matches::one;
        }
        return Matches::several;
    }
    for (const long number : {0L, 1L}) {
        Ref other = Ref::steal(PyLong_FromLong(number));
        const int equal = other ? PyObject_RichCompareBool(count, other.get(), Py_EQ) : -1;
        if (equal != 0) {
            return equal < 0 ? Matches::error : number == 0 ? Matches::none : Matches::one;
        }
    }
    return Matches::several;
}

// How many of the first matches to examine: range(min(count, 2)).
Py_ssize_t candidate_limit(PyObject* count) {
    Ref cap = Ref::steal(PyLong_FromSsize_t(max_candidates));
    if (!cap) {
        return -1;
    }
    const int more = PyObject_RichCompareBool(cap.get(), count, Py_LT);
    if (more != 0) {
        return more < 0 ? -1 : max_candidates;
    }
    Ref index = Ref::steal(PyNumber_Index(count));
    if (!index) {
        return -1;
    }
    // A count this low (negative) examines nothing; clamping cannot fail.
    const Py_ssize_t value = PyNumber_AsSsize_t(index.get(), nullptr);
    return value < 0 ? 0 : value;
}

// Whether match `idx` is visible; on a visible match the choice is stored
// and announced. 1 chosen, 0 not, -1 with an error pending.
int try_candidate(const State& s, PyObject* self, PyObject* nth_locator, Py_ssize_t idx,
                  PyObject* count) {
    Ref visible = page::is_visible(s, nth_locator);
    if (!visible) {
        return -1;
    }
    const int shown = common::truth(visible.get());
    if (shown <= 0) {
        return shown;
    }
    Ref index = Ref::steal(PyLong_FromSsize_t(idx));
    Ref position = Ref::steal(PyLong_FromSsize_t(idx + 1));
    if (!index || !position || !set_nth_index(s, self, index.get()) ||
        !log_composed(s, self, Level::Info, s[Text::candidate_before], position.get(),
                      s[Text::candidate_between], count, s[Text::candidate_after])) {
        return -1;
    }
    return 1;
}

// Several matches: the first visible candidate, else the first match.
Ref choose_among_matches(const State& s, PyObject* self, PyObject* selector, PyObject* locator,
                         PyObject* count) {
    if (!log_composed(s, self, Level::Info, s[Text::selector_before], selector,
                      s[Text::several_between], count, s[Text::several_after])) {
        return {};
    }
    const Py_ssize_t limit = candidate_limit(count);
    if (limit < 0) {
        return {};
    }
    for (Py_ssize_t idx = 0; idx < limit; ++idx) {
        // Picking the match is outside the candidate's own guard: failing
        // to address it rejects the selector.
        Ref nth_locator = page::nth(s, locator, idx);
        if (!nth_locator) {
            return {};
        }
        const int chosen = try_candidate(s, self, nth_locator.get(), idx, count);
        if (chosen > 0) {
            return Ref::borrow(Py_True);
        }
        // A candidate whose check fails counts as not visible.
        if (chosen < 0 && !common::catch_exception()) {
            return {};
        }
    }
    Ref first = Ref::steal(PyLong_FromLong(0));
    if (!first || !set_nth_index(s, self, first.get()) ||
        !log_composed(s, self, Level::Warning, s[Text::fallback_before], count,
                      s[Text::fallback_after])) {
        return {};
    }
    return Ref::borrow(Py_True);
}

// The verdict, or null with the error that rejects the selector pending.
Ref verify_on_page(const State& s, PyObject* self, PyObject* page, PyObject* selector) {
    Ref locator = page::locator(s, page, selector);
    if (!locator) {
        return {};
    }
    Ref count = page::count(s, locator.get());
    if (!count) {
        return {};
    }
    switch (classify_count(count.get())) {
        case Matches::error:
            return {};
        case Matches::none:
            if (!log_composed(s, self, Level::Warning, s[Text::selector_before], selector,
                              s[Text::none_found_after])) {
                return {};
            }
            return Ref::borrow(Py_False);
        case Matches::one:
            return call_step(s, self, Name::_verify_single_element, Manager_verify_single_element,
                             {page, selector, locator.get()});
        case Matches::several:
            break;
    }
    return choose_among_matches(s, self, selector, locator.get(), count.get());
}

// 1 visible, 0 hidden (already reported), -1 with an error pending.
int check_visible(const State& s, PyObject* self, PyObject* selector, PyObject* locator) {
    Ref visible = page::is_visible(s, locator);
    if (!visible) {
        return -1;
    }
    const int shown = common::truth(visible.get());
    if (shown != 0) {
        return shown;
    }
    if (!log_composed(s, self, Level::Warning, s[Text::selector_before], selector,
                      s[Text::hidden_after])) {
        return -1;
    }
    return 0;
}

}  // namespace

PyObject* Manager_verify_selector(const State& s, PyObject* self, PyObject* const* args,
                                  Py_ssize_t nargs, PyObject* kwnames) {
    static constexpr common::Param params[] = {
        {"page"},
        {"selector", common::ArgType::Str},
    };
    common::BoundArgs<2> a;
    if (!a.parse("_verify_selector", params, args, nargs, kwnames)) {
        return nullptr;
    }
    PyObject* selector = a[1];
    Ref verdict = verify_on_page(s, self, a[0], selector);
    if (verdict) {
        return verdict.release();
    }
    return fall_back(s, self, Level::Error, Py_False, s[Text::verify_error_before], selector,
                     s[Text::verify_error_between]);
}

PyObject* Manager_verify_single_element(const State& s, PyObject* self, PyObject* const* args,
                                        Py_ssize_t nargs, PyObject* kwnames) {
    static constexpr common::Param params[] = {
        {"page"},
        {"selector", common::ArgType::Str},
        {"locator"},
    };
    common::BoundArgs<3> a;
    if (!a.parse("_verify_single_element", params, args, nargs, kwnames)) {
        return nullptr;
    }
    PyObject* page = a[0];
    PyObject* selector = a[1];
    PyObject* locator = a[2];
    if (!set_nth_index(s, self, Py_None)) {
        return nullptr;
    }
    Ref salesforce = call_step(s, self, Name::_is_salesforce_page, Manager_is_salesforce_page, {page});
    if (!salesforce) {
        return nullptr;
    }
    const int on_salesforce = common::truth(salesforce.get());
    if (on_salesforce < 0) {
        return nullptr;
    }
    if (on_salesforce) {
        return call_step(s, self, Name::_validate_salesforce_selector,
                         Manager_validate_salesforce_selector, {page, locator})
            .release();
    }
    const int visible = check_visible(s, self, selector, locator);
    if (visible == 0) {
        Py_RETURN_FALSE;
    }
    if (visible < 0) {
        // A visibility check that cannot be made does not reject the match.
        return fall_back(s, self, Level::Debug, Py_True, s[Text::visibility_unknown_before]);
    }
    Py_RETURN_TRUE;
}

}  // namespace selfmend
