// _infer_action_from_step: the keyword classifier over a step's text.
#include <Python.h>

#include "common/args.hpp"
#include "common/text.hpp"
#include "stephook/hooks.hpp"
#include "stephook/lowercase.hpp"
#include "stephook/state.hpp"

namespace stephook {
namespace {

using common::Ref;

// 1 when any keyword of the group occurs in text.
int group_matches(const State& s, std::size_t group, PyObject* text) {
    // Each group owns a fixed run of keyword_slots entries in one flat array: with six slots, slot
    // 3 of group 2 is index 15. Slots fill from the front, so the first null ends the group.
    for (std::size_t i = 0; i < keyword_slots; ++i) {
        PyObject* keyword = s.keywords[group * keyword_slots + i];
        if (keyword == nullptr) {
            break;
        }
        const int found = common::contains(text, keyword);
        // A negative result is a failed search with an exception pending, and it goes up
        // unchanged.
        if (found != 0) {
            return found;
        }
    }
    return 0;
}

Ref default_action(const State& s, PyObject* step_text) {
    // PyUnicode_Substring clamps the end, so a text under the limit goes in whole. The cut is
    // taken from the original text, so its capitals survive.
    Ref cut = Ref::steal(PyUnicode_Substring(step_text, 0, default_action_text_length));
    return cut ? common::compose(s[Text::default_action_prefix], cut,
                                 s[Text::default_action_suffix])
               : Ref{};
}

Ref infer_action(const State& s, PyObject* step_text) {
    Ref lowered = lower_step_text(s, step_text);
    if (!lowered) {
        return {};
    }
    // Group order settles texts that match twice: "Escribo y hago click" holds "escribo" from
    // group 1 but also "click" from group 0, so it gives the click action.
    for (std::size_t group = 0; group < group_count; ++group) {
        const int found = group_matches(s, group, lowered.get());
        if (found < 0) {
            return {};
        }
        if (found > 0) {
            return Ref::borrow(s.actions[group]);
        }
    }
    return default_action(s, step_text);
}

}  // namespace

PyObject* infer_action_from_step(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
    static constexpr common::Param params[] = {{"step_text", common::ArgType::Str}};
    common::BoundArgs<1> a;
    if (!a.parse("_infer_action_from_step", params, args, nargs, kwnames)) {
        return nullptr;
    }
    return infer_action(state_of(module), a[0]).release();
}

}  // namespace stephook
