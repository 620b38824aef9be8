/*
 * Looks up and allocates places in the entry and class tables by scanning from index 1 to an end
 * mark, whose value is 0 in both. The entry functions use this scan to pick a slot and leave the
 * record itself to RunDataFile. Allocation only chooses the place and moves the end mark on, so
 * the caller still has to fill what it was given. clear_event_data supplies the header and list
 * sentinels that a fresh Event lacks.
 */
#include "store/event_store.h"

#include <algorithm>

#include "platform/sjis_text.h"
#include "store/run_data_file.h"

namespace pivex {

void clear_event_data(Event& event) {
  event.counters.latest_finish = 0;
  event.counters.last_entry_number = 0;
  EntrySlot& head = event.slot(LIST_HEAD);
  head.entry_number = 0;
  // Tails fill slots 1200 to 1239, the last ones in the table, so CLASS_RECORDS and TAIL_BASE must
  // stay in step with SLOT_COUNT.
  for (int n = 0; n < CLASS_RECORDS; ++n) {
    EntrySlot& tail = event.slot(TAIL_BASE + n);
    tail.entry_number = 0;
    for (int k = 0; k < STAGES; ++k) {
      tail.start[k] = tail.finish[k] = tail.elapsed[k] = MARK_NONE;
      tail.status[k] = STATUS_SENTINEL;
    }
  }
  for (int k = 0; k < STAGES; ++k) {
    event.counters.starters[k] = event.counters.remaining[k] = event.counters.absent[k] = 0;
    head.start[k] = head.finish[k] = head.elapsed[k] = 0;
    head.status[k] = STATUS_SENTINEL;
  }
  EventHeader& header = event.class_area.header;
  header = EventHeader{};
  std::copy(BUILT_IN_KEYWORD.begin(), BUILT_IN_KEYWORD.end(), header.magic.begin());
  header.base_hour = DEFAULT_BASE_HOUR;
}

int find_slot(const Event& event, std::uint16_t number) {
  if (number == ENTRY_END || number == ENTRY_DELETED) return 0;
  for (int i = 1; i <= MAX_ENTRIES; ++i) {
    const std::uint16_t n = event.slot(i).entry_number;
    if (n == number) return i;
    // Deleted slots hold 0xFFFF and are stepped over; only the end mark proves that no later slot
    // can match.
    if (n == ENTRY_END) break;
  }
  return 0;
}

StatusCode find_entry(Event& event, RunDataFile& file, std::uint16_t number) {
  if (number == ENTRY_END || number == ENTRY_DELETED) return ST_OK;
  const int slot = find_slot(event, number);
  if (slot == 0) return E_NO_SUCH_CODE;
  return file.read_entry_record(slot);
}

StatusCode find_or_add_entry(Event& event, RunDataFile& file, std::uint16_t number) {
  // 0xFFFF is the deleted-entry mark; a number equal to it would make the
  // entry vanish at the next start.
  if (number == ENTRY_END || number == ENTRY_DELETED) return E_BAD_ENTRY_NUMBER;
  int deleted = 0;
  int end = 1;
  for (; end <= MAX_ENTRIES; ++end) {
    const std::uint16_t n = event.slot(end).entry_number;
    if (n == ENTRY_END) break;
    if (n == number) return file.read_entry_record(end);
    // The scan goes on after a deleted slot, because the number may still stand further down and
    // must not be entered twice.
    if (n == ENTRY_DELETED && deleted == 0) deleted = end;
  }
  int taken = deleted;
  if (taken == 0) {
    if (end >= END_SLOT) return E_TOO_MANY_ENTRIES;
    // The new end mark is set before the old one is overwritten. With end = 1198 it lands in slot
    // 1199, which is never given to an entry.
    event.slot(end + 1).entry_number = ENTRY_END;
    taken = end;
  }
  event.current_record = EntryRecord{};
  event.current_record.slot_index = static_cast<std::uint16_t>(taken);
  event.current_record.entry_number = number;
  return ST_NEW;
}

StatusCode find_free_class(Event& event, int& index) {
  for (int i = 1; i <= MAX_CLASSES; ++i) {
    ClassRecord& record = event.cls(i);
    if (record.is_end()) {
      // For i = 38 this writes record 39, which exists for that purpose.
      event.cls(i + 1).name[0] = CLASS_NAME_END;
      index = i;
      return ST_CLASS_NEW;
    }
    if (record.is_free()) {
      index = i;
      return ST_CLASS_NEW;
    }
  }
  return E_TOO_MANY_CLASSES;
}

std::string_view class_name(const ClassRecord& record) {
  std::size_t n = 0;
  while (n < CLASS_NAME_SIZE - 1 && record.name[n] != 0) ++n;
  return {reinterpret_cast<const char*>(record.name.data()), n};
}

void set_class_name(ClassRecord& record, std::string_view name) {
  const std::string_view cut = platform::cut_at_char_boundary(name, CLASS_NAME_SIZE - 1);
  // At most 9 of the 10 bytes are copied, so this fill guarantees the final NUL and removes the
  // rest of a longer old name.
  record.name.fill(0);
  std::copy(cut.begin(), cut.end(), record.name.begin());
}

}  // namespace pivex
