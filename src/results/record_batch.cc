#include "results/record_batch.h"

#include <span>

#include "store/run_data_file.h"

namespace pivex {

RecordBatch::RecordBatch(RunDataFile& run_data, Recount recount)
    : run_data_(run_data), recount_(recount) {}

bool RecordBatch::read(int slot) {
  if (slot >= 0 && slot < END_SLOT) {
    if (const int at = pending_at_[static_cast<std::size_t>(slot)]; at != 0) {
      EntryRecord& r = run_data_.event().current_record;
      r = pending_[static_cast<std::size_t>(at - 1)].record;
      r.slot_index = static_cast<std::uint16_t>(slot);
      return true;
    }
  }
  const StatusCode status = run_data_.read_kept_entry_record(slot);
  if (status == ST_FOUND) return true;
  keep(status == ST_OK ? E_NO_SUCH_CODE : status);
  return false;
}

bool RecordBatch::write() {
  Event& event = run_data_.event();
  const int slot = event.current_record.slot_index;
  if (slot >= END_SLOT) {
    keep(E_WRITE);
    return false;
  }
  std::uint16_t& at = pending_at_[static_cast<std::size_t>(slot)];
  if (at == 0) {
    pending_.push_back(Pending{event.current_record, event.slot(slot)});
    at = static_cast<std::uint16_t>(pending_.size());
  } else {
    pending_[static_cast<std::size_t>(at - 1)].record = event.current_record;
  }
  return true;
}

void RecordBatch::put_back(int slot, const EntrySlot& before) {
  Event& event = run_data_.event();
  if (recount_ != nullptr) recount_(event, slot, -1);
  EntrySlot& s = event.slot(slot);
  const std::uint16_t prev = s.prev;
  const std::uint16_t next = s.next;
  s = before;
  s.prev = prev;
  s.next = next;
  if (recount_ != nullptr) recount_(event, slot, +1);
}

StatusCode RecordBatch::flush() {
  if (pending_.empty()) return error_;
  // The records in slot order, each with the slot's state before the batch.
  std::vector<EntryRecord> records;
  std::vector<const EntrySlot*> before;
  records.reserve(pending_.size());
  before.reserve(pending_.size());
  for (std::uint16_t& at : pending_at_) {
    if (at == 0) continue;
    const Pending& p = pending_[static_cast<std::size_t>(at - 1)];
    records.push_back(p.record);
    before.push_back(&p.before);
    at = 0;
  }
  // One write for the lot where the file allows; a record the file refuses
  // puts its slot back, and the records after it are written all the same.
  std::span<const EntryRecord> rest(records);
  while (!rest.empty()) {
    std::size_t stored = 0;
    const StatusCode status = run_data_.write_entry_records(rest, stored);
    written_ += static_cast<int>(stored);
    if (stored > 0) unsynced_ = true;
    if (status == ST_OK) break;
    keep(status);
    const std::size_t failed = records.size() - rest.size() + stored;
    put_back(records[failed].slot_index, *before[failed]);
    rest = rest.subspan(stored + 1);
  }
  pending_.clear();
  return error_;
}

StatusCode RecordBatch::finish() {
  flush();
  if (unsynced_) {
    unsynced_ = false;
    const StatusCode status = run_data_.sync();
    if (status != ST_OK) keep(status);
  }
  return error_;
}

}  // namespace pivex
