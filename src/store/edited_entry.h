// An entry changed in the participant form written to the run data file,
// with the slot in memory and every counter brought up to date.
#pragma once

#include "core/status_codes.h"

namespace pivex {

struct Event;
class RunDataFile;

/// Writes `event.current_record`, an entry changed in the participant form
/// (or a new one, or one being deleted with entry number 0xFFFF). A stage
/// whose start changes from or to MARK_NONE gets status 0. Then the record
/// is written (no sync) and the slot and EVERY counter are brought up to
/// date: the slot's previous state is counted out and the record's counted
/// in (stage starters / remaining / absent, the class's starter_count and
/// ranked_count, latest_start and latest_finish raised), so the caller
/// adjusts no counter itself, not even for a brand-new entry. A deleted
/// entry's slot becomes at once what the loader makes of it (class indices
/// 0xFE). E_WRITE on a short write, with nothing changed.
StatusCode store_edited_entry(RunDataFile& file, Event& event);

}  // namespace pivex
