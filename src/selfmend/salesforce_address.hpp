// Addresses that mark a Salesforce page; the prompt's extra rules and the
// page test decide with the same two domain names.
#pragma once

#include <Python.h>

#include "common/text.hpp"
#include "selfmend/state.hpp"

namespace selfmend::salesforce {

// Whether url, lower-cased, names either domain: 1, 0, or -1 with an error.
// A url that is not a str is lower-cased through its own method.
inline int is_salesforce_address(const State& s, PyObject* url) {
    PyObject* const domains[] = {s[Text::main_site_domain], s[Text::lightning_domain]};
    if (PyUnicode_CheckExact(url)) {
        return common::lowered_contains_any(url, domains, 2, s[Held::str_lower]);
    }
    common::Ref lowered = common::call_method(url, s[Name::lower]);
    if (!lowered) {
        return -1;
    }
    if (!PyUnicode_CheckExact(lowered.get())) {
        const int main_site = PySequence_Contains(lowered.get(), domains[0]);
        return main_site != 0 ? main_site : PySequence_Contains(lowered.get(), domains[1]);
    }
    return common::contains_any(lowered.get(), domains, 2);
}

}  // namespace selfmend::salesforce
