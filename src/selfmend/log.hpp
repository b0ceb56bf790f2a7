// Diagnostics through the module's `logger`, looked up at every call so a
// replacement assigned to the module attribute takes effect at once.
#pragma once

#include <Python.h>

#include "common/call.hpp"
#include "common/errors.hpp"
#include "common/ref.hpp"
#include "common/text.hpp"
#include "selfmend/state.hpp"

namespace selfmend {

enum class Level { Debug, Info, Warning, Error };

// logger.<level> of the module's logger, as the call expression fetches
// it before its argument is evaluated.
struct LogTarget {
    common::Ref logger;
    common::Ref method;    // the bound method, unless `standard`
    bool standard = false;  // logging.Logger's own method of the level
    Level level = Level::Error;
};

// Calls the target with the finished message.
bool emit(const State& s, const LogTarget& target, PyObject* message);

// False with an exception pending on failure.
bool log_method(const State& s, PyObject* self, Level level, LogTarget& target);

// Whether the call would emit a record: 0 only when the method is
// logging's own on a logger that drops the level (asked through
// isEnabledFor, exactly as the method itself asks first); -1 on error.
int would_emit(const State& s, const LogTarget& target);

// logger.<level>(message): a finished text (no %-arguments).
bool log(const State& s, PyObject* self, Level level, PyObject* message);

inline bool is_exact_text(PyObject* piece) {
    return piece != nullptr && PyUnicode_CheckExact(piece);
}

// The record composed of `pieces` (values in their str() form). The text is
// built only when the record will be emitted, unless a value is not an
// exact str (its str() may have effects of its own, so it is made first,
// as an f-string argument is).
template <typename... Pieces>
bool log_composed(const State& s, PyObject* self, Level level, const Pieces&... pieces) {
    LogTarget target;
    if (!log_method(s, self, level, target)) {
        return false;
    }
    const bool plain = (is_exact_text(common::detail::raw(pieces)) && ...);
    common::Ref message;
    if (!plain && !(message = common::compose(pieces...))) {
        return false;
    }
    const int wanted = would_emit(s, target);
    if (wanted <= 0) {
        return wanted == 0;
    }
    if (!message && !(message = common::compose(pieces...))) {
        return false;
    }
    return emit(s, target, message.get());
}

// The tail of `except Exception as e: logger.<level>(f"...{e}"); return
// fallback`: with an error pending, catches it (anything outside the
// Exception family stays pending), logs the pieces followed by the
// error's text while the error is the handled exception, and returns a new
// reference to `fallback`. Null with an error pending otherwise.
template <typename... Pieces>
PyObject* fall_back(const State& s, PyObject* self, Level level, PyObject* fallback,
                    const Pieces&... pieces) {
    common::ExceptBlock handler;
    if (!handler || !log_composed(s, self, level, pieces..., handler.error())) {
        return nullptr;
    }
    return Py_NewRef(fallback);
}

}  // namespace selfmend
