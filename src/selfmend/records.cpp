// The healing log: recording each selector tried on the page, the summary
// and the entries for the HTML report.
#include <Python.h>

#include <iterator>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/text.hpp"
#include "selfmend/manager.hpp"

namespace selfmend {
namespace {

using common::ArgType;
using common::Ref;

// Positions of the arguments of _register_healing.
enum Argument : std::size_t {
    failed_selector,
    suggested_selector,
    element_name,
    action_context,
    step_text,
    scenario_name,
    feature_name,
    page_url,
    success_flag,
};

constexpr common::Param register_params[] = {
    {"failed_selector", ArgType::Str}, {"suggested_selector", ArgType::Str},
    {"element_name", ArgType::Str},    {"action_context", ArgType::Str},
    {"step_text", ArgType::Str},       {"scenario_name", ArgType::Str},
    {"feature_name", ArgType::Str},    {"page_url", ArgType::Str},
    {"success", ArgType::Any},
};

// datetime.datetime.now().isoformat(): local time, no zone, microseconds
// only when non-zero.
Ref local_timestamp() {
    Ref module = Ref::steal(PyImport_ImportModule("datetime"));
    Ref datetime = module ? common::get_attr(module.get(), "datetime") : Ref{};
    Ref now = datetime ? common::call_method(datetime.get(), "now") : Ref{};
    return now ? common::call_method(now.get(), "isoformat") : Ref{};
}

bool set_item(PyObject* dict, const char* key, PyObject* value) {
    return value != nullptr && PyDict_SetItemString(dict, key, value) == 0;
}

// mapping[key]
Ref item(PyObject* mapping, const char* key) {
    Ref name = common::str(key);
    return name ? Ref::steal(PyObject_GetItem(mapping, name.get())) : Ref{};
}

// str(mapping[key]), read at once so the keys are read in message order.
Ref item_text(PyObject* mapping, const char* key) {
    Ref value = item(mapping, key);
    return value ? Ref::steal(PyObject_Str(value.get())) : Ref{};
}

// The truth of entry["success"]: 1, 0 or -1 with an error pending.
int succeeded(PyObject* entry) {
    Ref success = item(entry, "success");
    return success ? common::truth(success.get()) : -1;
}

template <typename Values>
Ref log_entry(const Values& a, PyObject* timestamp, PyObject* success) {
    Ref entry = Ref::steal(PyDict_New());
    if (!entry) {
        return {};
    }
    PyObject* d = entry.get();
    const bool built = set_item(d, "timestamp", timestamp) &&
                       set_item(d, "feature", a[feature_name]) &&
                       set_item(d, "scenario", a[scenario_name]) &&
                       set_item(d, "step", a[step_text]) &&
                       set_item(d, "element_name", a[element_name]) &&
                       set_item(d, "action", a[action_context]) &&
                       set_item(d, "original_selector", a[failed_selector]) &&
                       set_item(d, "suggested_selector", a[suggested_selector]) &&
                       set_item(d, "page_url", a[page_url]) && set_item(d, "success", success);
    return built ? std::move(entry) : Ref{};
}

// successful / total * 100 formatted ".1f" and a percent sign, as the
// interpreter's float arithmetic and formatting give it.
Ref success_rate(Py_ssize_t successful, Py_ssize_t total) {
    if (total <= 0) {
        return common::str("N/A");
    }
    Ref numerator = Ref::steal(PyLong_FromSsize_t(successful));
    Ref denominator = Ref::steal(PyLong_FromSsize_t(total));
    Ref hundred = Ref::steal(PyLong_FromLong(100));
    if (!numerator || !denominator || !hundred) {
        return {};
    }
    Ref ratio = Ref::steal(PyNumber_TrueDivide(numerator.get(), denominator.get()));
    Ref percent = ratio ? Ref::steal(PyNumber_Multiply(ratio.get(), hundred.get())) : Ref{};
    Ref one_decimal = common::str(".1f");
    Ref formatted =
        percent && one_decimal ? Ref::steal(PyObject_Format(percent.get(), one_decimal.get())) : Ref{};
    return formatted ? common::compose(formatted, "%") : Ref{};
}

// Counts the entries whose "success" is true, in one pass; -1 on error.
Py_ssize_t count_successful(PyObject* log) {
    Ref entries = Ref::steal(PyObject_GetIter(log));
    if (!entries) {
        return -1;
    }
    Py_ssize_t successful = 0;
    while (Ref entry = Ref::steal(PyIter_Next(entries.get()))) {
        const int ok = succeeded(entry.get());
        if (ok < 0) {
            return -1;
        }
        successful += ok;
    }
    return PyErr_Occurred() ? -1 : successful;
}

Ref report_message(PyObject* entry, bool healed) {
    Ref original = item_text(entry, "original_selector");
    Ref suggested = original ? item_text(entry, "suggested_selector") : Ref{};
    if (!suggested) {
        return {};
    }
    if (healed) {
        return common::compose("🔧 Self-Healing activado: Se buscaba el localizador '", original,
                               "' y la IA creó '", suggested, "' para avanzar.");
    }
    return common::compose("⚠️ Self-Healing intentado pero falló: Se buscaba '", original,
                           "', la IA sugirió '", suggested, "' pero no se encontró el elemento.");
}

Ref report_entry(PyObject* entry) {
    const int healed = succeeded(entry);
    if (healed < 0) {
        return {};
    }
    Ref message = report_message(entry, healed != 0);
    if (!message) {
        return {};
    }
    Ref step = item(entry, "step");
    Ref scenario = step ? item(entry, "scenario") : Ref{};
    Ref feature = scenario ? item(entry, "feature") : Ref{};
    Ref timestamp = feature ? item(entry, "timestamp") : Ref{};
    Ref type = common::str("self_healing");
    Ref status = common::str(healed ? "healed" : "failed");
    Ref report = Ref::steal(PyDict_New());
    if (!timestamp || !type || !status || !report) {
        return {};
    }
    PyObject* d = report.get();
    const bool built = set_item(d, "type", type.get()) && set_item(d, "status", status.get()) &&
                       set_item(d, "message", message.get()) && set_item(d, "step", step.get()) &&
                       set_item(d, "scenario", scenario.get()) &&
                       set_item(d, "feature", feature.get()) &&
                       set_item(d, "timestamp", timestamp.get());
    return built ? std::move(report) : Ref{};
}

}  // namespace

SELFMEND_FASTCALL(Manager_register_healing) {
    common::BoundArgs<std::size(register_params)> a;
    if (!a.parse("_register_healing", register_params, args, nargs, kwnames)) {
        return nullptr;
    }
    Ref timestamp = local_timestamp();
    if (!timestamp) {
        return nullptr;
    }
    const int success = common::truth(a[success_flag]);
    if (success < 0) {
        return nullptr;
    }
    Ref entry = log_entry(a, timestamp.get(), success ? Py_True : Py_False);
    Ref log = entry ? common::get_attr(self, "healing_log") : Ref{};
    if (!log || !common::call_method(log.get(), "append", {entry.get()})) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

SELFMEND_FASTCALL(Manager_get_healing_summary) {
    if (!common::expect_no_args("get_healing_summary", args, nargs, kwnames)) {
        return nullptr;
    }
    Ref log = common::get_attr(self, "healing_log");
    const Py_ssize_t total = log ? PyObject_Length(log.get()) : -1;
    const Py_ssize_t successful = total >= 0 ? count_successful(log.get()) : -1;
    if (successful < 0) {
        return nullptr;
    }
    Ref total_count = Ref::steal(PyLong_FromSsize_t(total));
    Ref successful_count = Ref::steal(PyLong_FromSsize_t(successful));
    Ref failed_count = Ref::steal(PyLong_FromSsize_t(total - successful));
    Ref rate = success_rate(successful, total);
    Ref summary = Ref::steal(PyDict_New());
    if (!total_count || !successful_count || !failed_count || !rate || !summary) {
        return nullptr;
    }
    PyObject* d = summary.get();
    const bool built = set_item(d, "total_attempts", total_count.get()) &&
                       set_item(d, "successful", successful_count.get()) &&
                       set_item(d, "failed", failed_count.get()) &&
                       set_item(d, "success_rate", rate.get()) &&
                       set_item(d, "healings", log.get());
    return built ? summary.release() : nullptr;
}

SELFMEND_FASTCALL(Manager_get_healing_report_entries) {
    if (!common::expect_no_args("get_healing_report_entries", args, nargs, kwnames)) {
        return nullptr;
    }
    Ref log = common::get_attr(self, "healing_log");
    Ref entries = log ? Ref::steal(PyObject_GetIter(log.get())) : Ref{};
    Ref reports = Ref::steal(PyList_New(0));
    if (!entries || !reports) {
        return nullptr;
    }
    while (Ref entry = Ref::steal(PyIter_Next(entries.get()))) {
        Ref report = report_entry(entry.get());
        if (!report || PyList_Append(reports.get(), report.get()) < 0) {
            return nullptr;
        }
    }
    return PyErr_Occurred() ? nullptr : reports.release();
}

}  // namespace selfmend
