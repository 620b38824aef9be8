// How a change of one stage's status moves the event counters, so that after
// every operation of the finish screens `remaining` and `absent` are what the
// loader counts from the file.
#pragma once

#include <cstdint>

#include "store/event.h"
#include "store/event_store.h"

namespace pivex {

/// Moves `remaining` and `absent` of `stage` for a stage whose status went
/// from `before` to `after`; a stage the loader does not count (`counted`
/// false: no real class or no real start) moves nothing.
void count_status_change(EventCounters& counters, int stage, bool counted, std::uint8_t before,
                         std::uint8_t after);

}  // namespace pivex
