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
    common::Ref lowered = PyUnicode_CheckExact(url) ? common::lower(url, s[Held::str_lower])
                                                    : common::call_method(url, s[Name::lower]);
    if (!lowered) {
        return -1;
    }
    if (!PyUnicode_CheckExact(lowered.get())) {
        const int main_site = PySequence_Contains(lowered.get(), s[Text::main_site_domain]);
        return main_site != 0 ? main_site
                              : PySequence_Contains(lowered.get(), s[Text::lightning_domain]);
    }
    PyObject* const domains[] = {s[Text::main_site_domain], s[Text::lightning_domain]};
    return common::contains_any(lowered.get(), domains, 2);
}

}  // namespace selfmend::salesforce
