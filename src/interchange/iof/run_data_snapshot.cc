#include "interchange/iof/run_data_snapshot.h"

#include <cstring>

#include "platform/file_io.h"
#include "store/run_data_check.h"
#include "store/run_data_format.h"

namespace pivex::iof {
namespace {

// Fills slot `i` from its record the way the loader does: a deleted record
// leaves an empty slot with both class indices 0xFE; a mark as elapsed is
// also the slot's finish.
void fill_slot(EntrySlot& slot, const EntryRecord& record) {
  slot = EntrySlot{};
  slot.entry_number = record.entry_number;
  if (record.entry_number == ENTRY_DELETED) {
    slot.class_index = {CLASS_INDEX_DELETED, CLASS_INDEX_DELETED};
    return;
  }
  for (int k = 0; k < STAGES; ++k) {
    const StageResult& r = record.stage[static_cast<std::size_t>(k)];
    const auto s = static_cast<std::size_t>(k);
    slot.class_index[s] = r.class_index;
    slot.status[s] = r.status;
    slot.start[s] = r.start;
    slot.elapsed[s] = r.elapsed;
    slot.finish[s] = is_mark(r.elapsed) ? r.elapsed : r.finish;
    slot.place[s] = r.place;
  }
}

}  // namespace

StatusCode decode_snapshot(std::string_view image, std::string_view keyword, RunDataSnapshot& out) {
  out = RunDataSnapshot{};
  if (image.size() < static_cast<std::size_t>(CLASS_AREA_SIZE)) return E_BAD_CLASS_DATA;
  ClassAreaBytes area{};
  std::memcpy(area.data(), image.data(), area.size());
  decode_class_area(area, out.event.class_area);
  const auto& magic = out.event.class_area.header.magic;
  std::size_t n = 0;
  while (n < magic.size() && magic[n] != 0) ++n;
  if (std::string_view(reinterpret_cast<const char*>(magic.data()), n) != keyword) return E_BAD_DATA_FILE;
  if (!class_area_problem(out.event.class_area).empty()) return E_BAD_CLASS_DATA;

  Event& event = out.event;
  for (int t = 0; t < CLASS_RECORDS; ++t) {
    EntrySlot& sentinel = event.slot(TAIL_BASE + t);
    sentinel.start = {MARK_NONE, MARK_NONE};
    sentinel.finish = {MARK_NONE, MARK_NONE};
    sentinel.elapsed = {MARK_NONE, MARK_NONE};
    sentinel.status = {STATUS_SENTINEL, STATUS_SENTINEL};
  }
  event.slot(LIST_HEAD).status = {STATUS_SENTINEL, STATUS_SENTINEL};

  out.records.resize(1);
  int i = 1;
  for (; i < TAIL_BASE - 1; ++i) {
    const std::size_t at = entry_record_offset(i);
    if (at + ENTRY_RECORD_SIZE > image.size()) break;
    EntryRecordBytes bytes{};
    std::memcpy(bytes.data(), image.data() + at, bytes.size());
    EntryRecord record;
    decode_entry_record(bytes, record);
    // A record no program writes is no entry (as the loader leaves it out).
    if (!entry_record_problem(bytes).empty()) {
      const std::uint16_t slot = record.slot_index;
      record = EntryRecord{};
      record.slot_index = slot;
      record.entry_number = ENTRY_DELETED;
    }
    fill_slot(event.slot(i), record);
    // A mark in the elapsed field stands for the finish too, but for a
    // runner disqualified after finishing: the finish stays in the record.
    for (StageResult& stage : record.stage) {
      const bool finished_then_disqualified =
          (stage.status & STATUS_DNQ) != 0 && stage.finish != 0 && !is_mark(stage.finish);
      if (is_mark(stage.elapsed) && !finished_then_disqualified) stage.finish = stage.elapsed;
    }
    out.records.push_back(record);
  }
  out.entry_count = i - 1;
  event.slot(i).entry_number = ENTRY_END;
  if (i + 1 < SLOT_COUNT) event.slot(i + 1).entry_number = ENTRY_END;
  return ST_OK;
}

StatusCode read_snapshot(platform::FileSystem& files, const std::string& name, std::string_view keyword,
                         RunDataSnapshot& out, int& error) {
  // Read as an import file is: a plain file of bounded size, never a FIFO
  // that would block or a device that never ends.
  std::string image;
  if (!files.read_whole(name, image, error)) return E_NO_SUCH_CODE;
  return decode_snapshot(image, keyword, out);
}

}  // namespace pivex::iof
