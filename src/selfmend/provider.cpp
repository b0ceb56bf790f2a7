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
#include "selfmend/own_methods.hpp"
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
bool create_provider(const State& s, PyObject* self) {
    Ref factory = import_factory(self);
    Ref model = factory ? common::get_attr(self, s[Name::model]) : Ref{};
    Ref provider = model ? common::call_named(factory.get(), {}, {{"model", model.get()}}) : Ref{};
    return provider && PyObject_SetAttr(self, s[Name::_provider], provider.get()) == 0;
}

// No provider can be set up: say so, switch healing off, answer None.
PyObject* give_up_on_provider(const State& s, PyObject* self) {
    Ref expected = Ref::steal(PyTuple_Pack(2, PyExc_ImportError, PyExc_ValueError));
    if (!expected) {
        return nullptr;
    }
    common::ExceptBlock handler(expected.get());
    if (!handler ||
        !log_composed(s, self, Level::Warning, s[Text::provider_unavailable_before],
                      handler.error()) ||
        PyObject_SetAttr(self, s[Name::enabled], Py_False) < 0) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* get_provider(const State& s, PyObject* self) {
    Ref current = common::get_attr(self, s[Name::_provider]);
    if (!current) {
        return nullptr;
    }
    if (current.get() != Py_None) {
        return current.release();
    }
    if (!create_provider(s, self)) {
        return give_up_on_provider(s, self);
    }
    // Read back: a factory that gave None leaves the slot empty for next time.
    return common::get_attr(self, s[Name::_provider]).release();
}

Ref none() { return Ref::borrow(Py_None); }

// provider.generate(prompt, temperature=0.1)
Ref generate(const State& s, PyObject* provider, PyObject* prompt) {
    PyObject* const values[] = {prompt, s[Held::temperature]};
    return common::call_method_kw(provider, s[Name::generate], values,
                                  s[Held::temperature_keywords]);
}

// -1 with an error, else whether the candidate is empty or says NO_MATCH.
int is_no_match(const State& s, PyObject* selector) {
    constexpr char no_match_word[] = "NO_MATCH";
    const Py_ssize_t length = PyUnicode_GET_LENGTH(selector);
    if (length == 0) {
        return 1;
    }
    if (PyUnicode_IS_ASCII(selector)) {  // upper() of ASCII maps a-z alone
        const auto* text = static_cast<const unsigned char*>(PyUnicode_DATA(selector));
        if (length != 8) {
            return 0;
        }
        for (Py_ssize_t i = 0; i < length; ++i) {
            const unsigned char upper = text[i] >= 'a' && text[i] <= 'z' ? text[i] - 32 : text[i];
            if (upper != static_cast<unsigned char>(no_match_word[i])) {
                return 0;
            }
        }
        return 1;
    }
    Ref upper = common::upper(selector, s[Held::str_upper]);
    if (!upper) {
        return -1;
    }
    return common::equals_ascii(upper.get(), no_match_word);
}

// The candidate taken from a reply, judged by the instance's own form test.
Ref judge_reply(const State& s, PyObject* self, PyObject* reply) {
    if (!PyUnicode_Check(reply)) {
        PyErr_Format(PyExc_TypeError, "AI provider reply must be str, not %.200s",
                     Py_TYPE(reply)->tp_name);
        return {};
    }
    Ref selector = selector_from_reply(s, reply);
    const int no_match = selector ? is_no_match(s, selector.get()) : -1;
    if (no_match != 0) {
        return no_match < 0 || !log(s, self, Level::Info, s[Text::no_match]) ? Ref{} : none();
    }
    Ref valid = call_step(s, self, Name::_is_valid_selector, Manager_is_valid_selector,
                          {selector.get()});
    const int accepted = valid ? common::truth(valid.get()) : -1;
    if (accepted != 0) {
        return accepted < 0 ? Ref{} : std::move(selector);
    }
    return log_composed(s, self, Level::Warning, s[Text::invalid_before], selector.get()) ? none()
                                                                                      : Ref{};
}

// Everything that may fail inside the provider handler of _call_gemini.
Ref ask_for_selector(const State& s, PyObject* self, PyObject* prompt) {
    Ref provider = call_step(s, self, Name::_get_provider, Manager_get_provider, {});
    const int usable = provider ? common::truth(provider.get()) : -1;
    if (usable <= 0) {
        return usable < 0 ? Ref{} : none();
    }
    Ref reply = generate(s, provider.get(), prompt);
    const int answered = reply ? common::truth(reply.get()) : -1;
    if (answered <= 0) {
        return answered < 0 ? Ref{} : none();
    }
    return judge_reply(s, self, reply.get());
}

}  // namespace

PyObject* Manager_get_provider(const State& s, PyObject* self, PyObject* const* args,
                               Py_ssize_t nargs, PyObject* kwnames) {
    return common::expect_no_args("_get_provider", args, nargs, kwnames) ? get_provider(s, self)
                                                                         : nullptr;
}

PyObject* Manager_call_gemini(const State& s, PyObject* self, PyObject* const* args,
                              Py_ssize_t nargs, PyObject* kwnames) {
    static constexpr common::Param params[] = {{"prompt", common::ArgType::Str}};
    common::BoundArgs<1> a;
    if (!a.parse("_call_gemini", params, args, nargs, kwnames)) {
        return nullptr;
    }
    Ref selector = ask_for_selector(s, self, a[0]);
    if (selector) {
        return selector.release();
    }
    // KeyboardInterrupt and SystemExit go on.
    return fall_back(s, self, Level::Error, Py_None, s[Text::provider_error_before]);
}

}  // namespace selfmend
