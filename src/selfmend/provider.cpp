// The AI provider: created on first need through the package's provider
// module, asked for one selector per prompt.
#include <Python.h>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/errors.hpp"
#include "common/imports.hpp"
#include "common/text.hpp"
#include "selfmend/log.hpp"
#include "selfmend/manager.hpp"
#include "selfmend/reply_text.hpp"

namespace selfmend {
namespace {

using common::Ref;

// from .ai_provider import get_ai_provider, relative to this module's
// package and loaded only now. A module without the factory fails as the
// statement would, with ImportError, which counts as "no provider".
Ref import_factory(PyObject* self) {
    PyObject* module = module_of(self);
    if (module == nullptr) {
        return {};
    }
    Ref provider_module =
        common::import_module(PyModule_GetDict(module), "ai_provider", {"get_ai_provider"}, 1);
    return provider_module ? common::import_from(provider_module.get(), "get_ai_provider") : Ref{};
}

// self._provider = get_ai_provider(model=self.model); false with an error.
bool create_provider(PyObject* self) {
    Ref factory = import_factory(self);
    Ref model = factory ? common::get_attr(self, "model") : Ref{};
    Ref provider = model ? common::call(factory.get(), {}, {{"model", model.get()}}) : Ref{};
    return provider && PyObject_SetAttrString(self, "_provider", provider.get()) == 0;
}

// No provider can be set up: say so, switch healing off, answer None.
PyObject* give_up_on_provider(PyObject* self, PyObject* error) {
    Ref text = common::exception_text(error);
    Ref message = text ? common::compose("SELF_HEALING: No se pudo inicializar proveedor de IA: ", text)
                       : Ref{};
    if (!message || !log(self, Level::Warning, message.get()) ||
        PyObject_SetAttrString(self, "enabled", Py_False) < 0) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* get_provider(PyObject* self) {
    Ref current = common::get_attr(self, "_provider");
    if (!current) {
        return nullptr;
    }
    if (current.get() != Py_None) {
        return current.release();
    }
    if (!create_provider(self)) {
        Ref expected = Ref::steal(PyTuple_Pack(2, PyExc_ImportError, PyExc_ValueError));
        Ref error = expected ? common::catch_matching(expected.get()) : Ref{};
        return error ? give_up_on_provider(self, error.get()) : nullptr;
    }
    // Read back: a factory that gave None leaves the slot empty for next time.
    return common::get_attr(self, "_provider").release();
}

Ref none() { return Ref::borrow(Py_None); }

// provider.generate(prompt, temperature=0.1)
Ref generate(PyObject* provider, PyObject* prompt) {
    Ref temperature = Ref::steal(PyFloat_FromDouble(0.1));
    return temperature
               ? common::call_method(provider, "generate", {prompt}, {{"temperature", temperature.get()}})
               : Ref{};
}

Ref no_match_answer(PyObject* self) {
    return log(self, Level::Info, "SELF_HEALING: IA no encontró un selector válido (NO_MATCH)")
               ? none()
               : Ref{};
}

Ref invalid_answer(PyObject* self, PyObject* selector) {
    Ref message = common::compose("SELF_HEALING: Selector inválido recibido de IA: ", selector);
    return message && log(self, Level::Warning, message.get()) ? none() : Ref{};
}

// -1 with an error, else whether the candidate is empty or says NO_MATCH.
int is_no_match(PyObject* selector) {
    Ref upper = common::str_method(selector, "upper");
    if (!upper) {
        return -1;
    }
    return PyUnicode_CompareWithASCIIString(upper.get(), "NO_MATCH") == 0 ||
           PyUnicode_GET_LENGTH(selector) == 0;
}

// The candidate taken from a reply, judged by the instance's own form test.
Ref judge_reply(PyObject* self, PyObject* reply) {
    if (!PyUnicode_Check(reply)) {
        PyErr_Format(PyExc_TypeError, "AI provider reply must be str, not %.200s",
                     Py_TYPE(reply)->tp_name);
        return {};
    }
    Ref selector = selector_from_reply(reply);
    const int no_match = selector ? is_no_match(selector.get()) : -1;
    if (no_match != 0) {
        return no_match < 0 ? Ref{} : no_match_answer(self);
    }
    Ref valid = common::call_method(self, "_is_valid_selector", {selector.get()});
    const int accepted = valid ? common::truth(valid.get()) : -1;
    if (accepted != 0) {
        return accepted < 0 ? Ref{} : std::move(selector);
    }
    return invalid_answer(self, selector.get());
}

// Everything that may fail inside the provider handler of _call_gemini.
Ref ask_for_selector(PyObject* self, PyObject* prompt) {
    Ref provider = common::call_method(self, "_get_provider");
    const int usable = provider ? common::truth(provider.get()) : -1;
    if (usable <= 0) {
        return usable < 0 ? Ref{} : none();
    }
    Ref reply = generate(provider.get(), prompt);
    const int answered = reply ? common::truth(reply.get()) : -1;
    if (answered <= 0) {
        return answered < 0 ? Ref{} : none();
    }
    return judge_reply(self, reply.get());
}

PyObject* report_provider_error(PyObject* self, PyObject* error) {
    Ref text = common::exception_text(error);
    Ref message = text ? common::compose("SELF_HEALING: Error llamando a proveedor de IA: ", text)
                       : Ref{};
    if (!message || !log(self, Level::Error, message.get())) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

}  // namespace

SELFMEND_FASTCALL(Manager_get_provider) {
    if (!common::expect_no_args("_get_provider", args, nargs, kwnames)) {
        return nullptr;
    }
    return get_provider(self);
}

SELFMEND_FASTCALL(Manager_call_gemini) {
    static constexpr common::Param params[] = {{"prompt", common::ArgType::Str}};
    common::BoundArgs<1> a;
    if (!a.parse("_call_gemini", params, args, nargs, kwnames)) {
        return nullptr;
    }
    Ref selector = ask_for_selector(self, a[0]);
    if (selector) {
        return selector.release();
    }
    Ref error = common::catch_exception();  // KeyboardInterrupt and SystemExit go on
    return error ? report_provider_error(self, error.get()) : nullptr;
}

}  // namespace selfmend
