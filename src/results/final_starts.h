// The final stage: which final class each qualifier of the preliminary
// classes enters, and at what start time.
//
// A final class f is fed by the preliminary classes whose `next_class` is f,
// taken in `advance_order` (equal orders keep class-table order). Final
// classes are never feeders. f and the finals after it (`next_class` of each
// final in turn) form a chain that draws on the same feeders: the first final
// takes the preliminary places up to its `qualify_places`, the next the places
// after those up to its own, and so on; a final whose `next_class` is
// NEXT_ALL takes every ranked entry that remains. The chain ends at
// NEXT_NONE, NEXT_ALL, 0, any code of 0xF0 and above, a class that is not a
// final class, or a class already in it.
//
// While a calculation runs, a feeder's `start_time` word holds its cursor
// (the next entry of its ranking list not yet given to a final) and its
// `qualify_places` word the last entry taken; both are written with the
// class area afterwards.
//
// A final that is the next class of a preliminary class and also follows
// another final in a chain is filled by both calculations: each withdraws and
// enters only the entries of its own feeders, so neither undoes the other,
// and the final's `starter_count` counts both groups. Both groups start from
// the final's own `start_time`.
//
// A calculation can be repeated at will: it first withdraws the feeders'
// entries from every final, so the last run wins. Every counter it touches
// (stage-1 `starters`, `remaining`, `absent`, the finals' `starter_count`,
// `latest_start`, `ranked_count`) changes by exactly what the entry
// contributes to it, so the counters stay equal to a recount from the file.
// All records written by one calculation are synced once at its end.
#pragma once

#include <array>
#include <cstdint>

#include "core/status_codes.h"
#include "store/event.h"

namespace pivex {

class RunDataFile;
class RecordBatch;

/// `min_ranked` when every feeder is complete or out of limit.
inline constexpr std::uint16_t MIN_RANKED_NONE = 0xF000;

/// The feeders of one final class, in `advance_order`. Room for every class of
/// the event, so any number of feeders is taken.
struct FeederList {
  std::array<std::uint8_t, MAX_CLASSES> classes{};
  int count = 0;
};

/// The finals of the chain that starts at `first`, in chain order.
struct FinalChain {
  std::array<std::uint8_t, MAX_CLASSES> classes{};
  int count = 0;
};

/// The chain walked by the calculation from final class `first` (empty when
/// `first` is not a final class).
FinalChain final_chain(const Event& event, int first);

/// Runs the whole calculation for final class `final_class` (or for the code
/// NEXT_NONE / NEXT_ALL named by preliminary classes: those are ranked and
/// withdrawn, nothing is assigned). Returns ST_OK or the first file error;
/// the records written are synced once at the end.
StatusCode compute_final_starts(Event& event, RunDataFile& run_data, int final_class);

/// Collects the preliminary classes whose `next_class` is `final_class`,
/// ranks each (their ranking lists are what the assignment
/// walks), and sorts them by `advance_order` with a stable exchange sort.
/// Returns the number of feeders.
int collect_feeders(Event& event, RecordBatch& batch, FeederList& list, int final_class);

/// Takes every entry of the feeders out of the final it was given:
/// final `class_index` 0 and final `start` MARK_FINAL_OPEN in slot and
/// record. Final finish, elapsed, place and status stay.
void withdraw_final_entries(Event& event, RecordBatch& batch, const FeederList& list);

/// Adds (`delta` +1) or removes (-1) what the final stage of `slot` counts
/// for, by the rule the loader recounts with: only a stage in a real class
/// with a real start counts; a runner still out counts as remaining (and
/// raises the class's `latest_start`), one with a result towards the class's
/// `ranked_count`, a DNS result as absent, and a recorded finish raises
/// `latest_finish` (which is never lowered).
void count_final_stage(Event& event, int slot, int delta);

/// Gives slot `slot` the final class `final_class` and final start `start`,
/// in slot and record.
void enter_final(Event& event, RecordBatch& batch, int slot, int final_class, TimeValue start);

/// True when the entry at `slot` qualifies for `final_class` from feeder
/// `feeder`: a plain preliminary time (no STATUS_IRREGULAR bit; this also
/// ends every walk at the list's sentinel and head), preliminary place at most
/// the final's `qualify_places`, preliminary result at most the feeder's
/// `time_limit`.
bool qualifies_for_final(const Event& event, int slot, int final_class, int feeder);

/// The smallest `ranked_count` among the feeders that are neither complete
/// nor out of limit (a feeder without starters has nobody to wait for);
/// MIN_RANKED_NONE when there is none.
std::uint16_t min_ranked(const Event& event, const FeederList& list);

/// Every qualifier of each feeder, from its cursor on, enters `final_class`
/// at the final's `start_time`.
void assign_mass_start(Event& event, RecordBatch& batch, int final_class, const FeederList& list);

/// The qualifiers enter `final_class` in reverse order of the preliminary
/// result: the last qualifying place starts first at `start_time`, each next
/// start `start_interval` later; equal places feeder by feeder in list order,
/// within one feeder from the end of its ranking list backwards. `taken` is
/// the last place already given to the finals before this one in the chain.
void assign_interval_start(Event& event, RecordBatch& batch, int final_class,
                           const FeederList& list, std::uint16_t taken);

/// Every entry of each feeder's ranking list from its cursor to the end,
/// whatever its result, enters `final_class` at its `start_time`.
void assign_all_remaining(Event& event, RecordBatch& batch, int final_class,
                          const FeederList& list);

}  // namespace pivex
