// The ranking of a class: ranking list, margin, class flags, places.
#include "results/class_ranking.h"

#include <algorithm>
#include <vector>

#include "results/list_links.h"
#include "results/ranked_list.h"
#include "results/record_batch.h"
#include "results/sort_keys.h"

namespace pivex {

namespace {

/// How long a runner who started at `start` had been running at the latest
/// committed finish; 0 when the start lies after it.
TimeValue running_time(TimeValue latest_finish, TimeValue start) {
  return latest_finish < start ? TimeValue{0} : static_cast<TimeValue>(latest_finish - start);
}

}  // namespace

int insert_ranked(Event& event, int slot, int cursor, int stage) {
  const auto k = static_cast<std::size_t>(stage);
  const TimeValue e = event.slot(slot).elapsed[k];
  const TimeValue s = event.slot(slot).start[k];
  const auto elapsed = [&](int i) { return lists::elapsed_key(event, i, stage); };
  const auto start = [&](int i) { return lists::start_key(event, i, stage); };

  while (cursor != LIST_HEAD && e < elapsed(cursor)) cursor = event.slot(cursor).prev;
  while (cursor == LIST_HEAD || (cursor < TAIL_BASE && e > elapsed(cursor))) {
    cursor = event.slot(cursor).next;
  }
  if (elapsed(cursor) == e) {
    // A tie on result: the later starter goes first.
    if (s < start(cursor)) {
      while (cursor < TAIL_BASE && elapsed(cursor) == e && s < start(cursor)) {
        cursor = event.slot(cursor).next;
      }
    } else if (s > start(cursor)) {
      for (int before = event.slot(cursor).prev;
           before != LIST_HEAD && elapsed(before) == e && start(before) < s;
           before = event.slot(cursor).prev) {
        cursor = before;
      }
    }
  }
  lists::link_before(event, slot, cursor);
  return cursor;
}

namespace {

// What the ranking of a class needs to know of its entries: those with a
// result, in slot order (the order of insertion), and the margin of those
// still out.
struct ClassScan {
  std::vector<int> with_result;
  TimeValue margin = MARGIN_NOBODY_OUT;
  bool anyone_out = false;
};

ClassScan scan_class(const Event& event, int class_index, std::size_t k) {
  ClassScan scan;
  scan.with_result.reserve(event.cls(class_index).starter_count);
  const TimeValue latest = event.counters.latest_finish;
  lists::for_each_entry(event, [&](int i) {
    const EntrySlot& s = event.slot(i);
    if (s.class_index[k] != class_index) return;
    if ((s.status[k] & STATUS_ANY_RESULT) != 0) {
      scan.with_result.push_back(i);
      return;
    }
    if (is_mark(s.start[k])) return;
    scan.margin = std::min(scan.margin, running_time(latest, s.start[k]));
    scan.anyone_out = true;
  });
  return scan;
}

void set_class_flags(ClassRecord& cls, const ClassScan& scan) {
  if (scan.anyone_out) {
    cls.flags = static_cast<std::uint8_t>(cls.flags & ~CLASS_COMPLETE);
    // Everybody still out has already run longer than the limit: their
    // results can never be ranked, so the class's ranking is final.
    if (scan.margin > cls.time_limit) cls.flags |= CLASS_OUT_OF_LIMIT;
  } else {
    cls.flags |= CLASS_COMPLETE;
  }
}

// Gives a placed entry its place and fixed mark. No runner still out can
// finish below the margin, so a result below it keeps its place whatever
// comes in. The slot mirrors the record: nothing is written when neither
// changes; a record that cannot be written keeps its old place in the slot.
void place_entry(Event& event, RecordBatch& batch, int slot, int stage, std::uint16_t place,
                 TimeValue margin) {
  const auto k = static_cast<std::size_t>(stage);
  EntrySlot& s = event.slot(slot);
  const std::uint8_t status = margin > s.elapsed[k]
                                  ? static_cast<std::uint8_t>(s.status[k] | STATUS_PLACE_FIXED)
                                  : static_cast<std::uint8_t>(s.status[k] & ~STATUS_PLACE_FIXED);
  if (s.place[k] == place && s.status[k] == status) return;
  if (!batch.set_place(slot, stage, place, status)) return;
  s.place[k] = place;
  s.status[k] = status;
}

}  // namespace

TimeValue still_out_margin(const Event& event, int class_index) {
  if (!is_class_index(class_index)) return MARGIN_NOBODY_OUT;
  const auto k = static_cast<std::size_t>(class_stage(event.cls(class_index)));
  return scan_class(event, class_index, k).margin;
}

std::uint16_t rank_class(Event& event, RecordBatch& batch, int class_index) {
  if (!is_class_index(class_index)) return 0;
  ClassRecord& cls = event.cls(class_index);
  if (cls.starter_count == 0) return 0;

  const int stage = class_stage(cls);
  const ClassScan scan = scan_class(event, class_index, static_cast<std::size_t>(stage));
  cls.list_head = LIST_HEAD;
  link_ranked(event, scan.with_result, TAIL_BASE + class_index, stage);
  set_class_flags(cls, scan);
  cls.list_head = event.slot(LIST_HEAD).next;
  assign_places(event, batch, class_index, stage, scan.margin);
  return cls.ranked_count;
}

std::uint16_t rank_class_places(Event& event, RecordBatch& batch, int class_index) {
  if (!is_class_index(class_index)) return 0;
  ClassRecord& cls = event.cls(class_index);
  if (cls.starter_count == 0) return 0;

  const int stage = class_stage(cls);
  const auto k = static_cast<std::size_t>(stage);
  const ClassScan scan = scan_class(event, class_index, k);
  set_class_flags(cls, scan);

  // The placed entries are those a ranking list holds before its first mark
  // or result over the limit: ordered by result they take the same places.
  std::vector<std::uint32_t> keyed;
  keyed.reserve(scan.with_result.size());
  for (const int slot : scan.with_result) {
    const TimeValue e = event.slot(slot).elapsed[k];
    if (is_mark(e) || e > cls.time_limit) continue;
    keyed.push_back(static_cast<std::uint32_t>(e) << 16 | static_cast<std::uint32_t>(slot));
  }
  sort_by_result(keyed);

  std::uint16_t counter = 0;
  std::uint16_t place = 0;
  TimeValue previous = 0;
  for (const std::uint32_t key : keyed) {
    const auto e = static_cast<TimeValue>(key >> 16);
    ++counter;
    if (counter == 1 || e != previous) place = counter;  // 1, 2, 2, 4
    previous = e;
    place_entry(event, batch, static_cast<int>(key & 0xFFFF), stage, place, scan.margin);
  }
  cls.ranked_count = counter;
  return counter;
}

StatusCode rank_every_class(Event& event, RunDataFile& run_data, int* rewritten) {
  RecordBatch batch(event, run_data);
  for (int c = 1; c <= MAX_CLASSES; ++c) {
    const ClassRecord& cls = event.cls(c);
    if (cls.is_end()) break;
    if (cls.name[0] == 0xFF) continue;  // a free record
    // A head of 0 is a list never built; an empty list leaves it so (the
    // walk from either ends at once), as the uninterrupted day holds it.
    const std::uint16_t head = cls.list_head;
    rank_class(event, batch, c);
    if (head == 0 && cls.list_head == TAIL_BASE + c) event.cls(c).list_head = 0;
  }
  const StatusCode status = batch.finish();
  if (rewritten != nullptr) *rewritten = batch.written();
  return status;
}

RankedPlace ranked_place_of(const Event& event, int class_index, int slot) {
  const EntrySlot& own = event.slot(slot);
  if (!is_class_index(class_index)) return RankedPlace{own.place[0], own.status[0]};
  const ClassRecord& cls = event.cls(class_index);
  const auto k = static_cast<std::size_t>(class_stage(cls));
  const RankedPlace unchanged{own.place[k], own.status[k]};
  const TimeValue e = own.elapsed[k];
  if (cls.starter_count == 0 || is_mark(e) || e > cls.time_limit) return unchanged;
  const ClassScan scan = scan_class(event, class_index, k);
  // The ranking list is ascending by result and places the results before
  // its first mark or result over the limit: those below this one.
  std::uint16_t below = 0;
  for (const int i : scan.with_result) {
    if (event.slot(i).elapsed[k] < e) ++below;
  }
  const std::uint8_t status = scan.margin > e ? static_cast<std::uint8_t>(own.status[k] | STATUS_PLACE_FIXED)
                                              : static_cast<std::uint8_t>(own.status[k] & ~STATUS_PLACE_FIXED);
  return RankedPlace{static_cast<std::uint16_t>(below + 1), status};
}

std::uint16_t rank_class(Event& event, RunDataFile& run_data, int class_index, StatusCode* status) {
  RecordBatch batch(event, run_data);
  const std::uint16_t ranked = rank_class(event, batch, class_index);
  const StatusCode result = batch.finish();
  if (status != nullptr) *status = result;
  return ranked;
}

StatusCode assign_places(Event& event, RecordBatch& batch, int class_index, int stage,
                         TimeValue margin) {
  if (!is_class_index(class_index)) return ST_OK;
  ClassRecord& cls = event.cls(class_index);
  const auto k = static_cast<std::size_t>(stage);
  std::uint16_t counter = 0;
  std::uint16_t place = 0;
  TimeValue previous = 0;

  // A built list holds each slot once, so no walk is longer than the table.
  int steps = 0;
  for (int i = cls.list_head; lists::is_entry_slot(i) && steps < MAX_ENTRIES;
       i = event.slot(i).next, ++steps) {
    EntrySlot& s = event.slot(i);
    const TimeValue e = s.elapsed[k];
    if (is_mark(e) || e > cls.time_limit) break;
    ++counter;
    // Equal results share a place; the next different result takes the
    // count: 1, 2, 2, 4.
    if (counter == 1 || e != previous) place = counter;
    previous = e;
    place_entry(event, batch, i, stage, place, margin);
  }
  cls.ranked_count = counter;
  return batch.error();
}

StatusCode assign_places(Event& event, RunDataFile& run_data, int class_index, int stage,
                         TimeValue margin) {
  RecordBatch batch(event, run_data);
  assign_places(event, batch, class_index, stage, margin);
  return batch.finish();
}

ClassOutcomes count_class_outcomes(const Event& event, int class_index) {
  ClassOutcomes counts;
  if (!is_class_index(class_index)) return counts;
  const ClassRecord& cls = event.cls(class_index);
  if (cls.starter_count == 0) return counts;
  const auto k = static_cast<std::size_t>(class_stage(cls));
  lists::for_each_entry(event, [&](int i) {
    const EntrySlot& s = event.slot(i);
    if (s.class_index[k] != class_index) return;
    if ((s.status[k] & STATUS_ANY_RESULT) == 0) {
      ++counts.not_returned;
    } else if ((s.status[k] & STATUS_DNS) != 0) {
      ++counts.dns;
    } else if ((s.status[k] & STATUS_DNQ) != 0) {
      ++counts.dnq;
    }
  });
  return counts;
}

}  // namespace pivex
