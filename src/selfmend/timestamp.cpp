// A naive datetime of the built-in C type formats as
// YYYY-MM-DDTHH:MM:SS, then .ffffff unless the microseconds are 0: its
// isoformat cannot be replaced (the type is immutable), so the text is
// written here from its fields, in one pass. Any other object answers its
// own isoformat().
#include "selfmend/timestamp.hpp"

#include <datetime.h>

#include <utility>

#include "common/call.hpp"

namespace selfmend {
namespace {

using common::Ref;

Py_UCS1* put_digits(Py_UCS1* out, int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<Py_UCS1>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

Ref format_naive(PyObject* moment) {
    const int microsecond = PyDateTime_DATE_GET_MICROSECOND(moment);
    const Py_ssize_t length = microsecond != 0 ? 26 : 19;
    Ref text = Ref::steal(PyUnicode_New(length, 127));
    if (!text) {
        return {};
    }
    auto* out = static_cast<Py_UCS1*>(PyUnicode_DATA(text.get()));
    out = put_digits(out, PyDateTime_GET_YEAR(moment), 4);
    *out++ = '-';
    out = put_digits(out, PyDateTime_GET_MONTH(moment), 2);
    *out++ = '-';
    out = put_digits(out, PyDateTime_GET_DAY(moment), 2);
    *out++ = 'T';
    out = put_digits(out, PyDateTime_DATE_GET_HOUR(moment), 2);
    *out++ = ':';
    out = put_digits(out, PyDateTime_DATE_GET_MINUTE(moment), 2);
    *out++ = ':';
    out = put_digits(out, PyDateTime_DATE_GET_SECOND(moment), 2);
    if (microsecond != 0) {
        *out++ = '.';
        put_digits(out, microsecond, 6);
    }
    return text;
}

}  // namespace

Ref native_datetime_class(PyObject* datetime_module) {
    Ref found = common::get_attr(datetime_module, "datetime");
    if (!found) {
        return {};
    }
    const bool native = PyType_Check(found.get()) &&
                        !PyType_HasFeature(reinterpret_cast<PyTypeObject*>(found.get()),
                                           Py_TPFLAGS_HEAPTYPE) &&
                        reinterpret_cast<PyTypeObject*>(found.get())->tp_basicsize ==
                            static_cast<Py_ssize_t>(sizeof(PyDateTime_DateTime));
    return native ? std::move(found) : Ref::borrow(Py_None);
}

Ref local_timestamp(const State& s) {
    Ref datetime = common::get_attr(s[Held::datetime_module], s[Name::datetime]);
    Ref now = datetime ? common::call_method(datetime.get(), s[Name::now]) : Ref{};
    if (!now) {
        return {};
    }
    if (reinterpret_cast<PyObject*>(Py_TYPE(now.get())) == s[Held::datetime_class] &&
        PyDateTime_DATE_GET_TZINFO(now.get()) == Py_None) {
        return format_naive(now.get());
    }
    return common::call_method(now.get(), s[Name::isoformat]);
}

}  // namespace selfmend
