// The event's counters as the recount makes them from the records: what one
// stage of an entry adds to the stage's starters, remaining and absent, to
// its class's starter and ranked counts, and to the latest start and finish.
#pragma once

#include <cstdint>

#include "store/event.h"

namespace pivex {

/// Counts stage `stage` of an entry in (`sign` +1) or out (-1): class
/// `class_index`, `start`, `finish` (the slot's, a mark for a status that
/// replaces the time) and `status`. Counting in raises `latest_start` of the
/// class for a runner still out and `latest_finish` for a recorded time;
/// counting out never lowers them. A stage that does not count
/// (`stage_counts`) changes nothing.
void count_stage(Event& event, int stage, std::uint8_t class_index, TimeValue start, TimeValue finish,
                 std::uint8_t status, int sign);

}  // namespace pivex
