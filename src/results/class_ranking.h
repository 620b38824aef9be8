// Ordering and ranking inside a class.
//
// Every list is doubly linked through the `prev`/`next` fields of the entry
// slots: it runs from LIST_HEAD (slot 0, key 0) through `next` to a tail
// sentinel (slot 1200 + n for class n, 1200 for a whole stage; key MARK_NONE)
// and back through `prev`. Nothing is allocated; a list can be rebuilt at any
// time and stays in the links until the next list is built over its slots.
// Walk a built list from the class's `list_head` along `next` until a slot
// index of TAIL_BASE or more.
//
// Lists are built by inserting the chosen entries in slot order with a
// running cursor that remembers where the previous insertion went. Among
// equal keys the order is the one this cursor walk yields.
//
// The ranking numbers places (equal results share a place: 1, 2, 2, 4), marks
// the places that can no longer change while runners are still out
// (STATUS_PLACE_FIXED), and keeps each placed entry's record in the run data
// file in step with its slot. A slot mirrors its record's place and status,
// so only records whose place or fixed mark actually change are read and
// rewritten; the file's bytes are those a full rewrite would leave.
#pragma once

#include <cstdint>

#include "core/status_codes.h"
#include "store/event.h"

namespace pivex {

class RunDataFile;
class RecordBatch;

/// The margin when nobody of the class is still out: larger than every real
/// result, so every place is fixed.
inline constexpr TimeValue MARGIN_NOBODY_OUT = 0xF000;

/// Builds the start list of class `class_index` in its stage, ascending start
/// time; entries without a start time (MARK_NONE) are left out; an entry whose
/// start is 0 is inserted with the key MARK_FINAL_OPEN (entries already in
/// the list are compared by their stored start). Sets the class's `list_head`
/// (its tail sentinel when the list is empty).
void build_start_order(Event& event, int class_index);

/// Builds a list in finish order: `selector` SEL_PRE (253) takes every entry
/// of the preliminary stage, SEL_FINAL (252) every entry of the final stage,
/// a class index the entries of that class in its stage; every finish list
/// ends at slot 1200. Entries without a real start or still out
/// are left out; DNF/DNS/DNQ/penalty carry their mark as finish and follow all
/// real finishes. The list starts at the `next` of LIST_HEAD; no `list_head`
/// is set.
void build_finish_order(Event& event, int selector);

/// Inserts slot `slot` into the ranking list being built for stage `stage`
/// (key `elapsed`, ties: the later starter first) starting from `cursor`;
/// returns the new cursor (the element the slot went before).
int insert_ranked(Event& event, int slot, int cursor, int stage);

/// The shortest time any runner of the class still out had already been
/// running at the latest committed finish (`latest_finish`); 0 for a runner
/// who started after it; MARGIN_NOBODY_OUT when nobody with a real start is
/// still out. No runner still out can finish below it.
TimeValue still_out_margin(const Event& event, int class_index);

/// Ranks class `class_index`: builds its ranking list (entries with a
/// result), sets or clears CLASS_COMPLETE, sets CLASS_OUT_OF_LIMIT when every
/// runner still out is already over the time limit (never clears it), numbers
/// the places and writes the changed records, then syncs once. Returns the
/// class's `ranked_count`; a class without starters returns 0 at once and
/// nothing changes. `status` (optional) receives ST_OK or the first file
/// error (E_NO_SUCH_CODE for a failed read, E_WRITE for a failed write or
/// sync); a record that could not be rewritten keeps its old place in its
/// slot too, so the next ranking tries it again.
std::uint16_t rank_class(Event& event, RunDataFile& run_data, int class_index,
                         StatusCode* status = nullptr);

/// As above, writing through `batch` without syncing: for an operation that
/// ranks as one step of a larger change and syncs once at its end.
std::uint16_t rank_class(Event& event, RecordBatch& batch, int class_index);

/// As the overload above (the same places, fixed marks, class flags,
/// `ranked_count` and records written) without building the ranking list:
/// for places wanted without walking a list. The
/// class's `list_head` (the first slot of the list last built) and every
/// link are left as they are; whoever walks a ranking list builds it with
/// `rank_class`.
std::uint16_t rank_class_places(Event& event, RecordBatch& batch, int class_index);


/// Ranks every class into one batch, as every ranking does (`rank_class`):
/// the ordered list and its `list_head` (a class without starters keeps its
/// head), class flags, `ranked_count`, places and fixed marks as the entries
/// give them, whatever the file held. A never-built head (0) of a class
/// whose list comes out empty stays 0: both end every walk at once, and the
/// class area stays what the day without the restart holds. Only the
/// records whose place or fixed mark differ are written, then synced once;
/// a file that holds the rankings already is not written at all. ST_OK or
/// the first file error. For the start: places left stale by a cut after a
/// commit's own flush are put right before anything reads them (a place
/// torn from a runner still out is the repair's, store/record_tear.h). `rewritten`, when given, receives how many records had a
/// place or fixed mark put right.
StatusCode rank_every_class(Event& event, RunDataFile& run_data, int* rewritten = nullptr);

/// The place and status (its STATUS_PLACE_FIXED bit) that ranking class
/// `class_index` would give the entry of slot `slot`, which has a result
/// in the class's stage, as the slots and
/// counters stand now, found without ranking and without changing anything:
/// one more than the placed results below its own (equal results share a
/// place), fixed when every runner of the class still out has already run
/// longer. An entry the ranking leaves unplaced (a mark, or a result over
/// the time limit) keeps the place and status of its slot, as it does.
struct RankedPlace {
  std::uint16_t place = 0;
  std::uint8_t status = 0;
};
RankedPlace ranked_place_of(const Event& event, int class_index, int slot);

/// Numbers the places of the ranking list of `class_index` in stage `stage`
/// from its `list_head`: stops at a mark or at a result above `time_limit`;
/// equal results share a place; STATUS_PLACE_FIXED where `margin` is larger
/// than the result, cleared otherwise. Sets `ranked_count`. Entries behind the
/// stopping point keep their places. Returns ST_OK or the first file error;
/// the overload with a RunDataFile syncs once at the end.
StatusCode assign_places(Event& event, RunDataFile& run_data, int class_index, int stage,
                         TimeValue margin);
StatusCode assign_places(Event& event, RecordBatch& batch, int class_index, int stage,
                         TimeValue margin);

struct ClassOutcomes {
  std::uint16_t dns = 0;           // 欠席
  std::uint16_t dnq = 0;           // 失格
  std::uint16_t not_returned = 0;  // still out (未処理)
};

/// Counts the entries of class `class_index` in its stage: still out (no
/// STATUS_ANY_RESULT bit), else DNS, else DNQ. All zero for a class without
/// starters.
ClassOutcomes count_class_outcomes(const Event& event, int class_index);

}  // namespace pivex
