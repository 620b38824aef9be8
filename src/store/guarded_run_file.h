// The run data file as the store writes it: every write passes the intent
// log first (store/intent_log.h). Inside an operation the bytes a write
// overwrites are kept in the intent file before the write; outside one, a
// record write whose change could tear keeps the record as it was, unless
// that copy is kept already; and no write goes out while an ended operation
// still owes its clearing.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/file_io.h"
#include "store/intent_log.h"

namespace pivex {

class GuardedRunFile final : public platform::File {
 public:
  GuardedRunFile(std::unique_ptr<platform::File> real, IntentLog& log);

  long read_at(std::uint64_t offset, std::uint8_t* data, std::size_t n) override;
  long write_at(std::uint64_t offset, const std::uint8_t* data, std::size_t n) override;
  long write_synced_at(std::uint64_t offset, const std::uint8_t* data, std::size_t n, bool& synced) override;
  bool sync() override;
  void start_writeback(std::uint64_t offset, std::size_t n) override;
  int error_number() const override;
  platform::FileIdentity identity() const override { return real_->identity(); }
  long long size() const override { return real_->size(); }
  bool truncate(std::uint64_t size) override { return real_->truncate(size); }
  bool is_same_file(const platform::File& other) const override {
    return real_->is_same_file(other) || (identity().known && identity().same_file(other.identity()));
  }

  /// Keeps a copy of the record of `slot` in the intent file when a change of
  /// the result of stage `stage` in it could tear, so that the write itself
  /// needs no flush of its own. False when the copy could not be kept.
  bool keep_record_before_result(int slot, int stage);

  /// The operation mode of the intent log, with this file's disk.
  void begin_operation(IntentLabel label) { log_.begin_operation(label); }
  bool end_operation() { return log_.end_operation(*real_, unsynced_); }
  bool in_operation() const { return log_.in_operation(); }
  /// An operation that could not be done whole is undone on this file's
  /// disk (IntentLog::undo_operation). When that fails too, every later
  /// write is refused: the next start undoes the operation and says so.
  bool undo_operation(std::uint64_t end_before, IntentRepair& repair);

  platform::File& real() { return *real_; }

 private:
  // The intent's part of a write: false (error_ set) when the write must not go out.
  bool pass(std::uint64_t offset, const std::uint8_t* data, std::size_t n);
  bool read_before(std::uint64_t offset, std::uint8_t* data, std::size_t n);
  void keep_torn_record_copy(std::uint64_t offset, const std::uint8_t* data, std::size_t n);

  std::unique_ptr<platform::File> real_;
  IntentLog& log_;
  int error_ = 0;
  bool unsynced_ = false;  // written since the last sync
  bool blocked_ = false;   // an operation could not be undone: no more writes
};

}  // namespace pivex
