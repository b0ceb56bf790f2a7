// Addresses that mark a Salesforce page, lower case; used by the prompt's
// extra rules and by the page test.
#pragma once

namespace selfmend::salesforce {

inline constexpr char main_site_domain[] = "salesforce.com";
inline constexpr char lightning_domain[] = "lightning.force.com";

}  // namespace selfmend::salesforce
