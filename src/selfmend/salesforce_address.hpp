// Addresses that mark a Salesforce page; the prompt's extra rules and the
// page test decide with the same two domain names.
#pragma once

#include <Python.h>

#include "common/text.hpp"

namespace selfmend::salesforce {

inline constexpr char main_site_domain[] = "salesforce.com";
inline constexpr char lightning_domain[] = "lightning.force.com";

// Whether url, lower-cased, names either domain: 1, 0, or -1 with an error.
inline int is_salesforce_address(PyObject* url) {
    common::Ref lowered = common::str_method(url, "lower");
    return lowered ? common::contains_any(lowered.get(), {main_site_domain, lightning_domain})
                   : -1;
}

}  // namespace selfmend::salesforce
