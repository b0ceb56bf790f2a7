// The healing log's dicts.
#pragma once

#include "selfmend/state.hpp"

namespace selfmend {

// The patterns the log's records, report entries and summary are copied
// from; false with an error pending.
bool hold_record_patterns(State& s);

}  // namespace selfmend
