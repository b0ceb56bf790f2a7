// A cleaned, size-capped copy of the page's body HTML for the prompt.
#include <Python.h>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/errors.hpp"
#include "common/text.hpp"
#include "selfmend/log.hpp"
#include "selfmend/manager.hpp"
#include "selfmend/page.hpp"

namespace selfmend {
namespace {

using common::Ref;

// Runs in the browser on a copy of the body, so the live page keeps its
// scripts and attributes and only the cleaned text travels back.
constexpr char capture_script[] =
    "() => {\n"
    "                // Clonar el body para no modificar la página\n"
    "                const clone = document.body.cloneNode(true);\n"
    "                \n"
    "                // Remover scripts y styles para reducir ruido\n"
    "                clone.querySelectorAll('script, style, noscript, svg, link[rel=stylesheet]').forEach(el => el.remove());\n"
    "                \n"
    "                // Remover atributos de tracking/analytics que no aportan\n"
    "                clone.querySelectorAll('[data-gtm-click], [data-analytics]').forEach(el => {\n"
    "                    el.removeAttribute('data-gtm-click');\n"
    "                    el.removeAttribute('data-analytics');\n"
    "                });\n"
    "                \n"
    "                return clone.innerHTML;\n"
    "            }";

constexpr char truncation_marker[] =
    "\n<!-- [HTML TRUNCADO - se muestran los primeros elementos] -->";

constexpr char capture_failed_text[] = "<error>No se pudo capturar el HTML de la página</error>";

// html[:self.max_html_length] + marker when html is longer than the
// setting; the setting is read for the comparison and again for the cut,
// and Python's own comparison and slicing apply (negative limits included).
Ref capped(PyObject* self, Ref html) {
    Ref length = Ref::steal(PyLong_FromSsize_t(PyUnicode_GET_LENGTH(html.get())));
    Ref limit = length ? common::get_attr(self, "max_html_length") : Ref{};
    const int too_long = limit ? PyObject_RichCompareBool(length.get(), limit.get(), Py_GT) : -1;
    if (too_long <= 0) {
        return too_long < 0 ? Ref{} : std::move(html);
    }
    Ref cut_at = common::get_attr(self, "max_html_length");
    Ref head_slice = cut_at ? Ref::steal(PySlice_New(nullptr, cut_at.get(), nullptr)) : Ref{};
    Ref head = head_slice ? Ref::steal(PyObject_GetItem(html.get(), head_slice.get())) : Ref{};
    return head ? common::compose(head, truncation_marker) : Ref{};
}

Ref capture(PyObject* self, PyObject* page) {
    Ref result = page::evaluate(page, capture_script);
    if (!result) {
        return {};
    }
    if (!PyUnicode_Check(result.get())) {
        PyErr_Format(PyExc_TypeError, "page.evaluate returned %.200s, not str",
                     Py_TYPE(result.get())->tp_name);
        return {};
    }
    Ref html = Ref::steal(PyUnicode_FromObject(result.get()));
    return html ? capped(self, std::move(html)) : Ref{};
}

PyObject* capture_failed(PyObject* self, PyObject* error) {
    Ref text = common::exception_text(error);
    Ref message = text ? common::compose("SELF_HEALING: Error capturando HTML: ", text) : Ref{};
    if (!message || !log(self, Level::Warning, message.get())) {
        return nullptr;
    }
    return PyUnicode_FromString(capture_failed_text);
}

}  // namespace

SELFMEND_FASTCALL(Manager_capture_relevant_html) {
    static constexpr common::Param params[] = {{"page"}};
    common::BoundArgs<1> a;
    if (!a.parse("_capture_relevant_html", params, args, nargs, kwnames)) {
        return nullptr;
    }
    Ref html = capture(self, a[0]);
    if (html) {
        return html.release();
    }
    Ref error = common::catch_exception();  // KeyboardInterrupt and SystemExit go on
    return error ? capture_failed(self, error.get()) : nullptr;
}

}  // namespace selfmend
