// The run hooks: .env first, then the framework and the plug-in manager.
#include <Python.h>

#include <utility>

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/errors.hpp"
#include "common/imports.hpp"
#include "stephook/hooks.hpp"
#include "stephook/host.hpp"

namespace stephook {
namespace {

using common::Ref;

constexpr common::Param context_only[] = {{"context"}};

// Path(os.getcwd()) / ".env"
Ref env_file_path(PyObject* module, const State& s, PyObject* path_class) {
    Ref os = host::global(module, s, Name::os);
    if (!os) {
        return {};
    }
    Ref cwd = common::call_method(os.get(), s[Name::getcwd]);
    if (!cwd) {
        return {};
    }
    Ref directory = common::call(path_class, {cwd.get()});
    return directory ? Ref::steal(PyNumber_TrueDivide(directory.get(), s[Text::env_file])) : Ref{};
}

// "... invalid start byte" becomes "... invalid start byte in /p/.env, ...".
bool name_file_in_reason(PyObject* decode_error, PyObject* path) {
    Ref reason = Ref::steal(PyUnicodeDecodeError_GetReason(decode_error));
    Ref named = reason ? Ref::steal(PyUnicode_FromFormat("%U in %S, which must be UTF-8 text",
                                                         reason.get(), path))
                       : Ref();
    return named && PyObject_SetAttrString(decode_error, "reason", named.get()) == 0;
}

// A decode error gives a byte position but no file name, and behave shows
// only an error's type and text: the file goes into a UnicodeDecodeError's
// reason, and into a note on any error, which keeps its type and goes on.
// Should either fail, the error goes on as it came.
void name_env_file_in_error(PyObject* env_path) {
    Ref error = common::take_pending();
    if (!error) {
        return;
    }
    const bool decode_error = PyObject_TypeCheck(
        error.get(), reinterpret_cast<PyTypeObject*>(PyExc_UnicodeDecodeError));
    if (decode_error && !name_file_in_reason(error.get(), env_path)) {
        PyErr_Clear();
    }
    Ref note = Ref::steal(PyUnicode_FromFormat("while loading the settings file %S", env_path));
    if (!note || !common::call_method(error.get(), "add_note", {note.get()})) {
        PyErr_Clear();
    }
    common::restore_pending(std::move(error));
}

// Loads ./.env without overriding what the process already has. Both
// imports happen here so that a project without python-dotenv still runs.
bool load_env_file(PyObject* module, const State& s) {
    PyObject* globals = PyModule_GetDict(module);  // borrowed
    Ref dotenv = common::import_module(globals, "dotenv", {"load_dotenv"});
    Ref load_dotenv = dotenv ? common::import_from(dotenv.get(), "load_dotenv") : Ref();
    if (!load_dotenv) {
        return false;
    }
    Ref pathlib = common::import_module(globals, "pathlib", {"Path"});
    Ref path_class = pathlib ? common::import_from(pathlib.get(), "Path") : Ref();
    if (!path_class) {
        return false;
    }
    Ref env_path = env_file_path(module, s, path_class.get());
    Ref exists = env_path ? common::call_method(env_path.get(), s[Name::exists]) : Ref();
    const int found = exists ? common::truth(exists.get()) : -1;
    if (found <= 0) {
        return found == 0;
    }
    if (!common::call_named(load_dotenv.get(), {env_path.get()}, {{"override", Py_False}})) {
        name_env_file_in_error(env_path.get());
        return false;
    }
    return true;
}

// An ImportError anywhere in the .env block means "no python-dotenv":
// silently go on. Anything else propagates.
bool load_env_file_if_possible(PyObject* module, const State& s) {
    if (load_env_file(module, s)) {
        return true;
    }
    return static_cast<bool>(common::catch_matching(PyExc_ImportError));
}

}  // namespace

PyObject* before_all(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    common::BoundArgs<1> a;
    if (!a.parse("before_all", context_only, args, nargs, kwnames)) {
        return nullptr;
    }
    const State& s = state_of(module);
    PyObject* context = a[0];
    if (!load_env_file_if_possible(module, s) ||
        !host::call_global(module, s, Name::setup_framework_context, {context}) ||
        PyObject_SetAttr(context, s[Name::_using_plugin_system], Py_True) < 0 ||
        !host::notify_plugins(module, s, Name::before_all, {context})) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* after_all(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    common::BoundArgs<1> a;
    if (!a.parse("after_all", context_only, args, nargs, kwnames)) {
        return nullptr;
    }
    const State& s = state_of(module);
    PyObject* context = a[0];
    if (!host::notify_plugins(module, s, Name::after_all, {context}) ||
        !host::call_global(module, s, Name::auto_after_all, {context})) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

}  // namespace stephook
