// The calculation of the final stage: feeders, chain, qualifiers, starts.
#include "results/final_starts.h"

#include <algorithm>
#include <bitset>
#include <utility>

#include "results/class_ranking.h"
#include "results/list_links.h"
#include "results/record_batch.h"
#include "timeutil/time_format.h"

namespace pivex {

namespace {

constexpr auto PRE = static_cast<std::size_t>(STAGE_PRE);

bool is_defined(const ClassRecord& record) { return !record.is_end() && !record.is_free(); }

/// Calls `visit(index)` for every record of the class table in use, in table order.
template <class Visit>
void for_each_class(const Event& event, Visit visit) {
  for (int index = 1; index <= MAX_CLASSES; ++index) {
    const ClassRecord& record = event.cls(index);
    if (record.is_end()) break;
    if (record.is_free()) continue;
    visit(index);
  }
}

// The work fields of a feeder during the calculation.
std::uint16_t& cursor_of(Event& event, int feeder) { return event.cls(feeder).start_time; }
std::uint16_t& last_taken_of(Event& event, int feeder) { return event.cls(feeder).qualify_places; }

/// A computed interval start past the largest clock time that can be stored
/// is left open for the operator to set, never wrapped round or turned into
/// a mark of another meaning.
TimeValue next_start(TimeValue start, std::uint16_t interval) {
  const unsigned next = static_cast<unsigned>(start) + interval;
  return next > TIME_SHOWABLE_MAX ? MARK_FINAL_OPEN : static_cast<TimeValue>(next);
}

}  // namespace

FinalChain final_chain(const Event& event, int first) {
  FinalChain chain;
  std::bitset<MAX_CLASSES + 1> seen;
  int cur = first;
  while (is_class_index(cur) && !seen[static_cast<std::size_t>(cur)]) {
    const ClassRecord& record = event.cls(cur);
    if (!is_defined(record) || !record.is_final()) break;
    seen.set(static_cast<std::size_t>(cur));
    chain.classes[static_cast<std::size_t>(chain.count++)] = static_cast<std::uint8_t>(cur);
    if (record.next_class == NEXT_ALL) break;
    cur = record.next_class;
  }
  return chain;
}

int collect_feeders(Event& event, RecordBatch& batch, FeederList& list, int final_class) {
  list = FeederList{};
  for_each_class(event, [&](int index) {
    const ClassRecord& record = event.cls(index);
    // Only preliminary classes feed a final; a final reaches the next one
    // through the chain alone.
    if (record.is_final() || record.next_class != final_class) return;
    list.classes[static_cast<std::size_t>(list.count++)] = static_cast<std::uint8_t>(index);
    rank_class(event, batch, index);
  });
  // Stable exchange sort: neighbours swap only when the first comes later.
  for (int pass = 0; pass + 1 < list.count; ++pass) {
    for (int i = 0; i + 1 < list.count - pass; ++i) {
      auto& a = list.classes[static_cast<std::size_t>(i)];
      auto& b = list.classes[static_cast<std::size_t>(i + 1)];
      if (event.cls(a).advance_order > event.cls(b).advance_order) std::swap(a, b);
    }
  }
  return list.count;
}

bool qualifies_for_final(const Event& event, int slot, int final_class, int feeder) {
  if (!lists::is_entry_slot(slot) || !is_class_index(final_class) || !is_class_index(feeder)) {
    return false;
  }
  const EntrySlot& s = event.slot(slot);
  return (s.status[PRE] & STATUS_IRREGULAR) == 0 &&
         s.place[PRE] <= event.cls(final_class).qualify_places &&
         s.elapsed[PRE] <= event.cls(feeder).time_limit;
}

std::uint16_t min_ranked(const Event& event, const FeederList& list) {
  std::uint16_t least = MIN_RANKED_NONE;
  for (int n = 0; n < list.count; ++n) {
    const ClassRecord& feeder = event.cls(list.classes[static_cast<std::size_t>(n)]);
    if ((feeder.flags & (CLASS_COMPLETE | CLASS_OUT_OF_LIMIT)) != 0) continue;
    // Nobody to wait for in a class without starters (it is never ranked, so
    // it would otherwise hold every final of the chain back for good).
    if (feeder.starter_count == 0) continue;
    least = std::min(least, feeder.ranked_count);
  }
  return least;
}

void assign_mass_start(Event& event, RecordBatch& batch, int final_class, const FeederList& list) {
  if (!is_class_index(final_class)) return;
  const TimeValue start = event.cls(final_class).start_time;
  for (int n = 0; n < list.count; ++n) {
    const int feeder = list.classes[static_cast<std::size_t>(n)];
    int at = cursor_of(event, feeder);
    while (qualifies_for_final(event, at, final_class, feeder)) {
      enter_final(event, batch, at, final_class, start);
      at = event.slot(at).next;
    }
    last_taken_of(event, feeder) = event.slot(at).prev;
    cursor_of(event, feeder) = static_cast<std::uint16_t>(at);
  }
}

void assign_interval_start(Event& event, RecordBatch& batch, int final_class,
                           const FeederList& list, std::uint16_t taken) {
  if (!is_class_index(final_class)) return;
  // Find each feeder's last qualifier for this final.
  for (int n = 0; n < list.count; ++n) {
    const int feeder = list.classes[static_cast<std::size_t>(n)];
    int at = cursor_of(event, feeder);
    while (qualifies_for_final(event, at, final_class, feeder)) at = event.slot(at).next;
    last_taken_of(event, feeder) = event.slot(at).prev;
    cursor_of(event, feeder) = static_cast<std::uint16_t>(at);
  }
  // Reverse order of the preliminary result: the last qualifying place starts
  // first; equal places feeder by feeder, each feeder from its list's end back.
  const ClassRecord& final_record = event.cls(final_class);
  TimeValue start = final_record.start_time;
  for (std::uint16_t place = final_record.qualify_places; place > taken; --place) {
    for (int n = 0; n < list.count; ++n) {
      const int feeder = list.classes[static_cast<std::size_t>(n)];
      std::uint16_t& last = last_taken_of(event, feeder);
      while (lists::is_entry_slot(last) && event.slot(last).place[PRE] == place) {
        enter_final(event, batch, last, final_class, start);
        start = is_mark(start) ? start : next_start(start, final_record.start_interval());
        last = event.slot(last).prev;
      }
    }
  }
}

void assign_all_remaining(Event& event, RecordBatch& batch, int final_class,
                          const FeederList& list) {
  if (!is_class_index(final_class)) return;
  const TimeValue start = event.cls(final_class).start_time;
  for (int n = 0; n < list.count; ++n) {
    const int feeder = list.classes[static_cast<std::size_t>(n)];
    for (int at = cursor_of(event, feeder); lists::is_entry_slot(at); at = event.slot(at).next) {
      enter_final(event, batch, at, final_class, start);
    }
  }
}

StatusCode compute_final_starts(Event& event, RunDataFile& run_data, int final_class) {
  // Every record is written at the end, each once with its last state: a
  // calculation cut short leaves the file as it was.
  RecordBatch batch(event, run_data, count_final_stage);
  FeederList list;
  if (final_class == 0 || collect_feeders(event, batch, list, final_class) == 0) {
    return batch.finish();
  }
  withdraw_final_entries(event, batch, list);
  const std::uint16_t least = min_ranked(event, list);
  for (int n = 0; n < list.count; ++n) {
    const int feeder = list.classes[static_cast<std::size_t>(n)];
    // A class without starters was not ranked: its list links are stale, so
    // it offers nobody (its cursor is its empty list's end).
    cursor_of(event, feeder) = event.cls(feeder).starter_count == 0
                                   ? static_cast<std::uint16_t>(TAIL_BASE + feeder)
                                   : event.cls(feeder).list_head;
  }

  const FinalChain chain = final_chain(event, final_class);
  std::uint16_t taken = 0;
  for (int n = 0; n < chain.count; ++n) {
    const int cur = chain.classes[static_cast<std::size_t>(n)];
    const ClassRecord& record = event.cls(cur);
    if (record.next_class == NEXT_ALL) {
      assign_all_remaining(event, batch, cur, list);
      break;
    }
    // Some feeder still lacks enough ranked results for this final: it and
    // the finals after it wait for a later run.
    if (least < record.qualify_places) break;
    // A final whose places were all given to the finals before it takes nobody.
    if (record.qualify_places <= taken) continue;
    if (record.start_interval() == 0) {
      assign_mass_start(event, batch, cur, list);
    } else {
      assign_interval_start(event, batch, cur, list, taken);
    }
    taken = record.qualify_places;
  }
  return batch.finish();
}

}  // namespace pivex
