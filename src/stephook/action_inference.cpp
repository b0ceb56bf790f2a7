// _infer_action_from_step: the keyword classifier over a step's text.
#include <Python.h>

#include "common/args.hpp"
#include "common/text.hpp"
#include "stephook/action_keywords.hpp"
#include "stephook/hooks.hpp"

namespace stephook {
namespace {

using common::Ref;

// 1 when any keyword of the group occurs in text.
int group_matches(const ActionGroup& group, PyObject* text) {
    return common::contains_any(text, group.keywords);
}

Ref default_action(PyObject* step_text) {
    Ref cut = Ref::steal(PyUnicode_Substring(step_text, 0, default_action_text_length));
    return cut ? common::compose(default_action_prefix, cut, default_action_suffix) : Ref{};
}

Ref infer_action(PyObject* step_text) {
    Ref lowered = common::str_method(step_text, "lower");
    if (!lowered) {
        return {};
    }
    for (const ActionGroup& group : action_groups) {
        const int found = group_matches(group, lowered.get());
        if (found < 0) {
            return {};
        }
        if (found > 0) {
            return common::str(group.action);
        }
    }
    return default_action(step_text);
}

}  // namespace

STEPHOOK_FASTCALL(infer_action_from_step) {
    static constexpr common::Param params[] = {{"step_text", common::ArgType::Str}};
    common::BoundArgs<1> a;
    if (!a.parse("_infer_action_from_step", params, args, nargs, kwnames)) {
        return nullptr;
    }
    (void)module;
    return infer_action(a[0]).release();
}

}  // namespace stephook
