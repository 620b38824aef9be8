#include "store/guarded_run_file.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "store/event.h"
#include "store/record_tear.h"
#include "store/run_data_format.h"

namespace pivex {

GuardedRunFile::GuardedRunFile(std::unique_ptr<platform::File> real, IntentLog& log)
    : real_(std::move(real)), log_(log) {}

long GuardedRunFile::read_at(std::uint64_t offset, std::uint8_t* data, std::size_t n) {
  error_ = 0;
  return real_->read_at(offset, data, n);
}

// The bytes the file holds now; past its end, zeros (what the loader takes
// for no record).
bool GuardedRunFile::read_before(std::uint64_t offset, std::uint8_t* data, std::size_t n) {
  std::fill_n(data, n, 0);
  const long got = real_->read_at(offset, data, n);
  if (got < 0) {
    error_ = real_->error_number();
    return false;
  }
  return true;
}

// A single record written outside an operation (a result, its cancel): when
// its change could tear, the record as it was is kept first, unless the
// finish screen kept it already. Writes of many records outside an operation
// are rankings, which change places only. Without a copy the write still goes
// out: a result is never refused for want of it.
// A copy kept for this record that the new record would not pass as whole
// goes, so that start-up never puts it back over a later write.
void GuardedRunFile::keep_torn_record_copy(std::uint64_t offset, const std::uint8_t* data, std::size_t n) {
  if (n != ENTRY_RECORD_SIZE || offset < static_cast<std::uint64_t>(CLASS_AREA_SIZE) ||
      (offset - CLASS_AREA_SIZE) % ENTRY_RECORD_SIZE != 0) {
    return;
  }
  const auto record_offset = static_cast<std::uint32_t>(offset);
  std::uint8_t before[ENTRY_RECORD_SIZE];
  if (!read_before(record_offset, before, sizeof before)) return;
  if (change_can_tear(record_offset, before, data)) {
    if (!log_.holds_record(record_offset, before)) log_.save_record(record_offset, before);
  } else if (log_.stale_copy(record_offset, data)) {
    log_.clear();
  }
}

long GuardedRunFile::write_at(std::uint64_t offset, const std::uint8_t* data, std::size_t n) {
  if (!pass(offset, data, n)) return -1;
  unsynced_ = true;
  return real_->write_at(offset, data, n);
}

long GuardedRunFile::write_synced_at(std::uint64_t offset, const std::uint8_t* data, std::size_t n, bool& synced) {
  synced = false;
  if (!pass(offset, data, n)) return -1;
  const long written = real_->write_synced_at(offset, data, n, synced);
  if (!synced) unsynced_ = true;
  return written;
}

bool GuardedRunFile::undo_operation(std::uint64_t end_before, IntentRepair& repair) {
  if (log_.undo_operation(*real_, end_before, repair)) {
    unsynced_ = false;
    return true;
  }
  error_ = log_.error_number() != 0 ? log_.error_number() : EIO;
  blocked_ = true;
  return false;
}

bool GuardedRunFile::pass(std::uint64_t offset, const std::uint8_t* data, std::size_t n) {
  error_ = 0;
  if (blocked_) {
    error_ = EIO;
    return false;
  }
  // A repair told at start-up and not yet acknowledged is cleared before the
  // file changes again: never put back over a later write.
  if (log_.owes_acknowledgement() && !log_.acknowledge()) {
    error_ = log_.error_number() != 0 ? log_.error_number() : EIO;
    return false;
  }
  if (log_.in_operation()) {
    std::vector<std::uint8_t> before(n);
    // Bytes written as they are need no copy: putting them back changes nothing.
    if (!read_before(offset, before.data(), n)) return false;
    if (!std::equal(before.begin(), before.end(), data) &&
        !log_.keep_before(static_cast<std::uint32_t>(offset), before.data(), n)) {
      error_ = log_.error_number() != 0 ? log_.error_number() : EIO;
      return false;
    }
    return true;
  }
  if (!log_.settle(*real_)) {
    error_ = log_.error_number() != 0 ? log_.error_number() : EIO;
    return false;
  }
  keep_torn_record_copy(offset, data, n);
  return true;
}

bool GuardedRunFile::sync() {
  error_ = 0;
  if (!real_->sync()) return false;
  unsynced_ = false;
  return true;
}

void GuardedRunFile::start_writeback(std::uint64_t offset, std::size_t n) { real_->start_writeback(offset, n); }

int GuardedRunFile::error_number() const { return error_ != 0 ? error_ : real_->error_number(); }

bool GuardedRunFile::keep_record_before_result(int slot, int stage) {
  if (slot < 1 || slot > MAX_ENTRIES || stage < 0 || stage >= STAGES) return true;
  if (log_.in_operation() || !stage_change_can_tear(slot, stage)) return true;
  std::uint8_t before[ENTRY_RECORD_SIZE];
  const std::uint32_t offset = entry_record_offset(slot);
  if (!read_before(offset, before, sizeof before)) return false;
  return log_.save_record(offset, before);
}

}  // namespace pivex
