#include "results/record_batch.h"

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
  const StatusCode status = run_data_.read_entry_record(slot);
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
  Event& event = run_data_.event();
  const EntryRecord current = event.current_record;
  for (int slot = 0; slot < END_SLOT; ++slot) {
    std::uint16_t& at = pending_at_[static_cast<std::size_t>(slot)];
    if (at == 0) continue;
    const Pending& p = pending_[static_cast<std::size_t>(at - 1)];
    at = 0;
    event.current_record = p.record;
    const StatusCode status = run_data_.write_entry_record();
    if (status != ST_OK) {
      keep(status);
      put_back(slot, p.before);
      continue;
    }
    ++written_;
    unsynced_ = true;
  }
  pending_.clear();
  event.current_record = current;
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
