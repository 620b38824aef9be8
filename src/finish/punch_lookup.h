// A station's reading on the finish screen: which runner and stage it is,
// and the finish time it gives, or why it gives none. Nothing is stored
// here; the screen shows the runner or the reason.
#pragma once

#include <cstdint>
#include <string>

#include "core/status_codes.h"
#include "store/event.h"
#include "station/station_reading.h"

namespace pivex {

class CardTable;
class RunDataFile;

struct PunchLookup {
  enum class Result {
    Runner,        // open `entry_number`, `stage` at the confirmation with `finish`
    UnknownCard,   // the card is not in the card file
    TwoEntries,    // the card file gives the card to two entries
    NoEntry,       // the card's entry is not in the run data
    NoFinish,      // a readout without a finish punch
    BadTime,       // a finish time the event cannot hold (before the base hour, too late)
    NoStart,       // the stage has no start time (or its final start is not calculated)
    BeforeStart,   // the finish is not after the runner's start
    Again,         // the stage has a result already: it stays
    Used,          // a replayed reading whose result is in the run data already
  };
  Result result = Result::UnknownCard;
  std::uint16_t entry_number = 0;
  std::uint16_t other_entry = 0;  // TwoEntries
  int stage = STAGE_PRE;
  TimeValue finish = 0;           // the station's finish time (Runner, BeforeStart, Again, Used)
  StatusCode start_error = 0;     // NoStart: E_NO_START_TIME or E_FINAL_START_OPEN
};

/// The stage a finish of `record` belongs to, as its entry code would say:
/// the final when the entry is in a final and its preliminary stage has a
/// result, the preliminary stage otherwise.
int stage_of_punch(const EntryRecord& record);

/// The finish time of a station's time of day against the base hour, 0
/// when it cannot be held. A time known only within a half day is put in
/// the half the event's times lie in (less than half a day from the base
/// hour), and nearer to `now_seconds` (the computer's time of day) where
/// both would do.
TimeValue finish_of_punch(const station::PunchTime& time, int base_hour, std::uint32_t now_seconds);

/// Looks the reading up. Where a runner is found, `event.current_record`
/// holds the entry's record. `replayed`: the reading comes from the station
/// log of an earlier run, and a result equal to it means it was used.
PunchLookup look_up_punch(Event& event, RunDataFile& file, const CardTable& cards,
                          const station::StationReading& reading, std::uint32_t now_seconds, bool replayed);

/// The message line's text (Shift-JIS) for a lookup that opens no runner;
/// also the journal's detail.
std::string punch_problem_text(const PunchLookup& lookup, std::uint32_t card, const Event& event);

/// The word the station log marks a reading with.
const char* punch_log_word(PunchLookup::Result result);

}  // namespace pivex
