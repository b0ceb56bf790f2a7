// The healing log: recording each selector tried on the page, the summary
// and the entries for the HTML report.
#include <Python.h>

#include <iterator>
#include <utility>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/cpython_private.hpp"
#include "common/text.hpp"
#include "selfmend/manager.hpp"
#include "selfmend/own_methods.hpp"
#include "selfmend/parameters.hpp"
#include "selfmend/records.hpp"
#include "selfmend/state.hpp"
#include "selfmend/timestamp.hpp"

namespace selfmend {
namespace {

using common::Ref;

SELFMEND_PARAMETERS(SELFMEND_REGISTER_PARAMS, Argument, argument_count, register_params);

// The keys of the dicts the log is made of and read into, in order.
constexpr Name record_keys[] = {
    Name::timestamp,          Name::feature,   Name::scenario,          Name::step,
    Name::element_name,       Name::action,    Name::original_selector, Name::suggested_selector,
    Name::page_url,           Name::success,
};
constexpr Name report_keys[] = {Name::type,     Name::status,  Name::message,  Name::step,
                                Name::scenario, Name::feature, Name::timestamp};
constexpr Name summary_keys[] = {Name::total_attempts, Name::successful, Name::failed,
                                 Name::success_rate, Name::healings};

// A new dict holding `keys` with `values`, in that order: a copy of the
// pattern of those keys (a copy keeps the pattern's compact table), so it
// starts at its final size and only its values are set.
template <std::size_t N>
Ref make_dict(const State& s, Held pattern, const Name (&keys)[N],
              PyObject* const (&values)[N]) {
    Ref dict = Ref::steal(PyDict_Copy(s[pattern]));
    if (!dict) {
        return {};
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (PyDict_SetItem(dict.get(), s[keys[i]], values[i]) < 0) {
            return {};
        }
    }
    return dict;
}

// The keys in order, each with None. Filled one at a time, its table ends
// the size a dict display of the keys gets in Python code.
template <std::size_t N>
bool hold_pattern(State& s, Held slot, const Name (&keys)[N]) {
    Ref pattern = Ref::steal(PyDict_New());
    for (std::size_t i = 0; pattern && i < N; ++i) {
        if (PyDict_SetItem(pattern.get(), s[keys[i]], Py_None) < 0) {
            pattern = Ref{};
        }
    }
    const bool held = static_cast<bool>(pattern);
    common::store(s.held.slot(slot), std::move(pattern));
    return held;
}

// The truth of entry["success"]: 1, 0 or -1 with an error pending.
int succeeded(const State& s, PyObject* entry) {
    Ref success = common::get_item(entry, s[Name::success]);
    return success ? common::truth(success.get()) : -1;
}

// The entries of the log in order, as iterating it gives them: an exact
// list read in place (its length checked at every step, as its iterator
// does), anything else through the iterator protocol.
template <typename Visit>
bool for_each_entry(PyObject* log, Visit visit) {
    if (PyList_CheckExact(log)) {
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(log); ++i) {
            Ref entry = Ref::borrow(PyList_GET_ITEM(log, i));
            if (!visit(entry.get())) {
                return false;
            }
        }
        return true;
    }
    Ref entries = Ref::steal(PyObject_GetIter(log));
    if (!entries) {
        return false;
    }
    while (Ref entry = Ref::steal(PyIter_Next(entries.get()))) {
        if (!visit(entry.get())) {
            return false;
        }
    }
    return !PyErr_Occurred();
}

// successful / total * 100 formatted ".1f" and a percent sign. Counts this
// small divide exactly in doubles, as the interpreter's int division does,
// and the float is formatted by the routine format() uses.
Ref success_rate(const State& s, Py_ssize_t successful, Py_ssize_t total) {
    if (total <= 0) {
        return Ref::borrow(s[Text::not_available]);
    }
    const double percent =
        static_cast<double>(successful) / static_cast<double>(total) * 100.0;
    char* digits = PyOS_double_to_string(percent, 'f', 1, 0, nullptr);
    if (digits == nullptr) {
        return {};
    }
    Ref text = Ref::steal(PyUnicode_FromFormat("%s%%", digits));
    PyMem_Free(digits);
    return text;
}

Ref report_message(const State& s, PyObject* entry, bool healed) {
    Ref original = common::get_item(entry, s[Name::original_selector]);
    Ref original_text = original ? common::str_of(original.get()) : Ref{};
    Ref suggested = original_text ? common::get_item(entry, s[Name::suggested_selector]) : Ref{};
    Ref suggested_text = suggested ? common::str_of(suggested.get()) : Ref{};
    if (!suggested_text) {
        return {};
    }
    if (healed) {
        return common::compose(s[Text::healed_before], original_text, s[Text::healed_between],
                               suggested_text, s[Text::healed_after]);
    }
    return common::compose(s[Text::failed_before], original_text, s[Text::failed_between],
                           suggested_text, s[Text::failed_after]);
}

Ref report_entry(const State& s, PyObject* entry) {
    const int healed = succeeded(s, entry);
    if (healed < 0) {
        return {};
    }
    Ref message = report_message(s, entry, healed != 0);
    Ref step = message ? common::get_item(entry, s[Name::step]) : Ref{};
    Ref scenario = step ? common::get_item(entry, s[Name::scenario]) : Ref{};
    Ref feature = scenario ? common::get_item(entry, s[Name::feature]) : Ref{};
    Ref timestamp = feature ? common::get_item(entry, s[Name::timestamp]) : Ref{};
    if (!timestamp) {
        return {};
    }
    PyObject* const values[] = {
        s[Text::self_healing], healed ? s[Text::healed] : s[Name::failed], message.get(),
        step.get(),            scenario.get(),                               feature.get(),
        timestamp.get(),
    };
    return make_dict(s, Held::report_pattern, report_keys, values);
}

}  // namespace

bool hold_record_patterns(State& s) {
    return hold_pattern(s, Held::record_pattern, record_keys) &&
           hold_pattern(s, Held::report_pattern, report_keys) &&
           hold_pattern(s, Held::summary_pattern, summary_keys);
}

PyObject* Manager_register_healing(const State& s, PyObject* self, PyObject* const* args,
                                   Py_ssize_t nargs, PyObject* kwnames) {
    common::BoundArgs<argument_count> a;
    if (!a.parse("_register_healing", register_params, args, nargs, kwnames,
                 parameter_names(s, Held::register_keywords))) {
        return nullptr;
    }
    Ref timestamp = local_timestamp(s);
    if (!timestamp) {
        return nullptr;
    }
    const int healed = common::truth(a[success]);
    if (healed < 0) {
        return nullptr;
    }
    PyObject* const values[] = {
        timestamp.get(),    a[feature_name],    a[scenario_name],      a[step_text],
        a[element_name],    a[action_context],  a[failed_selector],    a[suggested_selector],
        a[page_url],        healed ? Py_True : Py_False,
    };
    Ref entry = make_dict(s, Held::record_pattern, record_keys, values);
    Ref log = entry ? own_attribute(s, self, Name::healing_log) : Ref{};
    if (!log) {
        return nullptr;
    }
    const bool appended = PyList_CheckExact(log.get())
                              ? PyList_Append(log.get(), entry.get()) == 0
                              : static_cast<bool>(common::call_method(
                                    log.get(), s[Name::append], {entry.get()}));
    if (!appended) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* Manager_get_healing_summary(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                      PyObject* kwnames) {
    const State* s = common::expect_no_args("get_healing_summary", args, nargs, kwnames)
                         ? state_of(self)
                         : nullptr;
    Ref log = s != nullptr ? own_attribute(*s, self, Name::healing_log) : Ref{};
    const Py_ssize_t total = log ? PyObject_Length(log.get()) : -1;
    if (total < 0) {
        return nullptr;
    }
    Py_ssize_t successful = 0;
    const bool counted = for_each_entry(log.get(), [&](PyObject* entry) {
        const int ok = succeeded(*s, entry);
        successful += ok > 0;
        return ok >= 0;
    });
    if (!counted) {
        return nullptr;
    }
    Ref total_count = Ref::steal(PyLong_FromSsize_t(total));
    Ref successful_count = Ref::steal(PyLong_FromSsize_t(successful));
    Ref failed_count = Ref::steal(PyLong_FromSsize_t(total - successful));
    Ref rate = success_rate(*s, successful, total);
    if (!total_count || !successful_count || !failed_count || !rate) {
        return nullptr;
    }
    PyObject* const values[] = {total_count.get(), successful_count.get(), failed_count.get(),
                                rate.get(), log.get()};
    return make_dict(*s, Held::summary_pattern, summary_keys, values).release();
}

PyObject* Manager_get_healing_report_entries(PyObject* self, PyObject* const* args,
                                             Py_ssize_t nargs, PyObject* kwnames) {
    const State* s = common::expect_no_args("get_healing_report_entries", args, nargs, kwnames)
                         ? state_of(self)
                         : nullptr;
    Ref log = s != nullptr ? own_attribute(*s, self, Name::healing_log) : Ref{};
    Ref reports = log ? Ref::steal(PyList_New(0)) : Ref{};
    if (!reports) {
        return nullptr;
    }
    const bool built = for_each_entry(log.get(), [&](PyObject* entry) {
        Ref report = report_entry(*s, entry);
        return report && PyList_Append(reports.get(), report.get()) == 0;
    });
    return built ? reports.release() : nullptr;
}

}  // namespace selfmend
