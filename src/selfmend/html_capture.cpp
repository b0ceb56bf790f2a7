// A cleaned, size-capped copy of the page's body HTML for the prompt.
#include <Python.h>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/text.hpp"
#include "selfmend/log.hpp"
#include "selfmend/manager.hpp"
#include "selfmend/page.hpp"

namespace selfmend {
namespace {

using common::Ref;

// html[:self.max_html_length] + marker when html is longer than the
// setting; the setting is read for the comparison and again for the cut,
// and Python's own comparison and slicing apply (negative limits included).
Ref capped(const State& s, PyObject* self, Ref html) {
    Ref length = Ref::steal(PyLong_FromSsize_t(PyUnicode_GET_LENGTH(html.get())));
    Ref limit = length ? common::get_attr(self, s[Name::max_html_length]) : Ref{};
    const int too_long = limit ? PyObject_RichCompareBool(length.get(), limit.get(), Py_GT) : -1;
    if (too_long <= 0) {
        return too_long < 0 ? Ref{} : std::move(html);
    }
    Ref cut_at = common::get_attr(self, s[Name::max_html_length]);
    Ref head_slice = cut_at ? Ref::steal(PySlice_New(nullptr, cut_at.get(), nullptr)) : Ref{};
    Ref head = head_slice ? Ref::steal(PyObject_GetItem(html.get(), head_slice.get())) : Ref{};
    return head ? common::compose(head, s[Text::truncation_marker]) : Ref{};
}

Ref capture(const State& s, PyObject* self, PyObject* page) {
    Ref result = page::evaluate(s, page, Text::capture_script);
    if (!result) {
        return {};
    }
    if (!PyUnicode_Check(result.get())) {
        PyErr_Format(PyExc_TypeError, "page.evaluate returned %.200s, not str",
                     Py_TYPE(result.get())->tp_name);
        return {};
    }
    Ref html = Ref::steal(PyUnicode_FromObject(result.get()));
    return html ? capped(s, self, std::move(html)) : Ref{};
}

}  // namespace

PyObject* Manager_capture_relevant_html(const State& s, PyObject* self, PyObject* const* args,
                                        Py_ssize_t nargs, PyObject* kwnames) {
    static constexpr common::Param params[] = {{"page"}};
    common::BoundArgs<1> a;
    if (!a.parse("_capture_relevant_html", params, args, nargs, kwnames)) {
        return nullptr;
    }
    Ref html = capture(s, self, a[0]);
    if (html) {
        return html.release();
    }
    // KeyboardInterrupt and SystemExit go on.
    return fall_back(s, self, Level::Warning, s[Text::capture_failed_text],
                     s[Text::capture_error_before]);
}

}  // namespace selfmend
