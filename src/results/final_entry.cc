// Giving an entry a final, and taking it out again, with the counters that
// the entry's final stage makes up changed by exactly its share.
#include <algorithm>

#include "results/final_starts.h"
#include "results/list_links.h"
#include "results/record_batch.h"

namespace pivex {

namespace {

constexpr auto FINAL = static_cast<std::size_t>(STAGE_FINAL);

void add(std::uint16_t& counter, int delta) {
  if (delta > 0) {
    ++counter;
  } else if (counter > 0) {
    --counter;
  }
}

}  // namespace

void count_final_stage(Event& event, int slot, int delta) {
  const EntrySlot& s = event.slot(slot);
  const int cls_index = s.class_index[FINAL];
  const TimeValue start = s.start[FINAL];
  if (cls_index < 1 || cls_index > MAX_CLASSES || is_mark(start)) return;
  ClassRecord& cls = event.cls(cls_index);
  EventCounters& counters = event.counters;
  add(counters.starters[FINAL], delta);
  add(cls.starter_count, delta);
  const std::uint8_t status = s.status[FINAL];
  if ((status & STATUS_ANY_RESULT) == 0) {
    add(counters.remaining[FINAL], delta);
    if (delta > 0) cls.latest_start = std::max(cls.latest_start, start);
    return;
  }
  add(cls.ranked_count, delta);
  if ((status & STATUS_DNS) != 0) {
    add(counters.absent[FINAL], delta);
  } else if (delta > 0 && (status & STATUS_RECORDED) != 0 && !is_mark(s.finish[FINAL])) {
    counters.latest_finish = std::max(counters.latest_finish, s.finish[FINAL]);
  }
}

namespace {

/// Rewrites the final class and start of `slot` in its record, then in the
/// slot, moving its share of the counters along. Nothing changes when the
/// record cannot be read; one the file refuses at the end of the batch is put
/// back, counters included, by the batch.
void set_final(Event& event, RecordBatch& batch, int slot, int final_class, TimeValue start) {
  if (!batch.read(slot)) return;
  EntrySlot& s = event.slot(slot);
  StageResult& r = event.current_record.stage[FINAL];
  r.class_index = static_cast<std::uint8_t>(final_class);
  r.start = start;
  r.status = s.status[FINAL];
  if (!batch.write()) return;
  count_final_stage(event, slot, -1);
  s.class_index[FINAL] = static_cast<std::uint8_t>(final_class);
  s.start[FINAL] = start;
  count_final_stage(event, slot, +1);
}

bool is_feeder(const FeederList& list, int class_index) {
  const auto end = list.classes.begin() + list.count;
  return std::find(list.classes.begin(), end, class_index) != end;
}

}  // namespace

void enter_final(Event& event, RecordBatch& batch, int slot, int final_class, TimeValue start) {
  if (!lists::is_entry_slot(slot) || final_class < 1 || final_class > MAX_CLASSES) return;
  set_final(event, batch, slot, final_class, start);
}

void withdraw_final_entries(Event& event, RecordBatch& batch, const FeederList& list) {
  lists::for_each_entry(event, [&](int i) {
    const EntrySlot& s = event.slot(i);
    if (!is_feeder(list, s.class_index[STAGE_PRE]) || s.class_index[FINAL] == 0) return;
    set_final(event, batch, i, 0, MARK_FINAL_OPEN);
  });
}

}  // namespace pivex
