#include "store/edited_entry.h"

#include "store/event_store.h"
#include "store/run_data_file.h"
#include "store/run_data_format.h"
#include "store/stage_counters.h"

namespace pivex {

StatusCode store_edited_entry(RunDataFile& file, Event& event) {
  EntryRecord& r = event.current_record;
  const int i = r.slot_index;
  if (i < 1 || i > MAX_ENTRIES) return E_WRITE;
  EntrySlot& slot = event.slot(i);
  const bool known = slot.entry_number == r.entry_number;
  const EntrySlot before = slot;
  EntryRecord edited = r;
  for (int k = 0; k < STAGES; ++k) {
    const TimeValue previous = known ? before.start[k] : 0;
    const TimeValue now = edited.stage[k].start;
    if ((previous == MARK_NONE) != (now == MARK_NONE)) edited.stage[k].status = 0;
  }
  const EntryRecordBytes bytes = encode_entry_record(edited);
  if (file.write_record_bytes(i, bytes) != ST_OK) return E_WRITE;
  r = edited;

  // Count the slot's previous state out and the record's state in.
  if (before.entry_number != ENTRY_END && before.entry_number != ENTRY_DELETED) {
    for (int k = 0; k < STAGES; ++k) {
      count_stage(event, k, before.class_index[k], before.start[k], before.finish[k],
                  before.status[k], -1);
    }
  }
  slot.entry_number = r.entry_number;
  if (r.entry_number == ENTRY_DELETED) {
    // A deleted entry is at once what the loader makes of it.
    const std::uint16_t prev = slot.prev, next = slot.next;
    slot = EntrySlot{};
    slot.entry_number = ENTRY_DELETED;
    slot.prev = prev;
    slot.next = next;
    slot.class_index = {CLASS_INDEX_DELETED, CLASS_INDEX_DELETED};
    return ST_OK;
  }
  for (int k = 0; k < STAGES; ++k) {
    const StageResult& s = r.stage[k];
    slot.class_index[k] = s.class_index;
    slot.status[k] = s.status;
    slot.start[k] = s.start;
    slot.elapsed[k] = s.elapsed;
    slot.finish[k] = is_mark(s.elapsed) ? s.elapsed : s.finish;
    count_stage(event, k, s.class_index, s.start, slot.finish[k], s.status, +1);
  }
  return ST_OK;
}

}  // namespace pivex
