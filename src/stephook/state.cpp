/*
 * Builds, visits and releases the Python objects kept in the module state. fill_state goes from
 * names and texts to the keyword table, then to the objects that depend on them, and returns -1 at
 * a failed step. traverse_state and clear_state must cover the same five object tables, so a new
 * table has to be added to both.
 */
#include "stephook/state.hpp"

#include "common/text.hpp"
#include "stephook/lowercase.hpp"

namespace stephook {
namespace {

using common::Ref;

// Expanded from the same list as the Name enum, so position n here is the text of enumerator n;
// fixed_texts pairs with Text in the same way.
constexpr const char* name_texts[] = {STEPHOOK_NAMES(COMMON_NAME_TEXT)};
constexpr const char* fixed_texts[] = {STEPHOOK_TEXTS(COMMON_TEXT_VALUE)};

State& mutable_state(PyObject* module) { return common::state_of_module<State>(module); }

int fill_action_table(State& s) {
    for (std::size_t group = 0; group < group_count; ++group) {
        const ActionGroup& entry = action_groups[group];
        for (std::size_t i = 0; i < keyword_slots && entry.keywords[i] != nullptr; ++i) {
            // Each group owns a fixed run of keyword_slots entries: the second keyword of group 2
            // lands in slot 2 * keyword_slots + 1.
            PyObject*& slot = s.keywords.slot(group * keyword_slots + i);
            common::store(slot, common::str(entry.keywords[i]));
            if (slot == nullptr) {
                return -1;
            }
        }
        PyObject*& action = s.actions.slot(group);
        common::store(action, common::str(entry.action));
        if (action == nullptr) {
            return -1;
        }
    }
    return 0;
}

}  // namespace

int fill_state(PyObject* module) {
    State& s = mutable_state(module);
    if (common::intern_all(s.names.items, name_texts, std::size(name_texts)) < 0 ||
        common::decode_all(s.texts.items, fixed_texts, std::size(fixed_texts)) < 0 ||
        fill_action_table(s) < 0) {
        return -1;
    }
    // Built from interned names, so intern_all must have succeeded first.
    PyObject*& keywords = s.held.slot(Held::healing_context_keywords);
    common::store(keywords, common::tuple_of({s[Name::step_text], s[Name::scenario_name],
                                              s[Name::feature_name], s[Name::action_context]}));
    Ref builtins = Ref::steal(PyImport_ImportModule("builtins"));
    if (keywords == nullptr || !builtins) {
        return -1;
    }
    common::store(s.held.slot(Held::builtins), Ref::borrow(PyModule_GetDict(builtins.get())));
    common::store(s.held.slot(Held::str_lower), common::str_method("lower"));
    // The chain sets the order: the lowercase table is filled only once str.lower is held, and
    // watching the namespace starts last.
    return s[Held::str_lower] != nullptr && fill_latin1_lower(s) && s.namespace_version.watch(module)
               ? 0
               : -1;
}

int traverse_state(PyObject* module, visitproc visit, void* arg) {
    // The first non-zero result from visit ends the walk and is returned, as the collector's
    // protocol requires. seen_globals is left out because its values are borrowed.
    const State& s = state_of(module);
    int r = s.names.visit(visit, arg);
    r = r != 0 ? r : s.texts.visit(visit, arg);
    r = r != 0 ? r : s.held.visit(visit, arg);
    r = r != 0 ? r : s.keywords.visit(visit, arg);
    return r != 0 ? r : s.actions.visit(visit, arg);
}

int clear_state(PyObject* module) {
    State& s = mutable_state(module);
    s.namespace_version.stop(module);
    s.names.clear();
    s.texts.clear();
    s.held.clear();
    s.keywords.clear();
    s.actions.clear();
    return 0;
}

// A module may be cleared by the collector before it is freed, so clear_state has to tolerate a
// second run on an emptied state.
void free_state(void* module) { clear_state(static_cast<PyObject*>(module)); }

}  // namespace stephook
