// The record store's part of the intent file (store/intent_log.h): the run
// data file, once it has its own name, is written through the intent guard
// (store/guarded_run_file.h); an operation of many writes runs between
// `begin_operation` and `end_operation`; a result write that could tear
// keeps the record first (`prepare_result_write`); start-up repairs what a
// cut left (store/intent_startup.h) and a new file starts with a clear
// intent.
#pragma once

#include <memory>
#include <string>

#include "core/status_codes.h"
#include "store/intent_log.h"

namespace pivex {

class GuardedRunFile;
class StartupOutput;
namespace platform {
class File;
class FileSystem;
}  // namespace platform

class RunDataIntent {
 public:
  explicit RunDataIntent(platform::FileSystem& files);
  ~RunDataIntent();
  RunDataIntent(const RunDataIntent&) = delete;
  RunDataIntent& operator=(const RunDataIntent&) = delete;

  /// `file`, the run data file under its own name, wrapped so that every
  /// write passes the intent first.
  std::unique_ptr<platform::File> guard(std::unique_ptr<platform::File> file);
  /// The guarded file is gone (it is being opened again).
  void unguard() { guarded_ = nullptr; }
  /// Whether the run data file is written through the guard.
  bool guarded() const { return guarded_ != nullptr; }

  /// An operation that writes many records and the class area: from
  /// `begin_operation` to `end_operation` every write first keeps what it
  /// overwrites in the intent file, so that a power cut leaves the file as
  /// before the operation or after it. `end_operation` syncs the file and
  /// clears the intent: false, with `error` set, when either failed. Both
  /// do nothing before the file is guarded (true).
  void begin_operation(IntentLabel label);
  bool end_operation(int& error);
  /// Whether an operation runs (on the guarded file).
  bool in_operation() const;
  /// The operation could not be done whole: what it wrote is put back now,
  /// and the file cut back to `end_before` bytes, its size when the
  /// operation began (`IntentLog::undo_operation`). False, with `error` set,
  /// when that failed too; the next start then undoes it.
  bool undo_operation(std::uint64_t end_before, int& error);

  /// The finish screen is about to change the result of stage `stage` in the
  /// record of `slot`: where that change could tear, the record as it is now
  /// is kept in the intent file at once, so that the commit needs no second
  /// flush.
  void prepare_result_write(int slot, int stage);

  /// Start-up, on `run_data` as opened: the repair of what a power cut left
  /// (`repaired`: the file changed, must be loaded again, and the message
  /// was printed on `out`).
  StatusCode repair_after_cut(platform::File& run_data, const std::string& run_data_name, StartupOutput& out,
                              bool& repaired);
  /// The operator has read what the repair told: the intent is cleared
  /// (until then a cut would have the next start tell it again). False, with
  /// `error` set, when the clearing failed.
  bool acknowledge_repair(int& error);
  /// Before a new file gets its name: a clear intent.
  StatusCode start(const std::string& run_data_name, StartupOutput& out);
  /// What the start-up's repair did (nothing on a clean start).
  const IntentRepair& repaired_at_start() const { return repaired_at_start_; }

 private:
  IntentLog log_;
  IntentRepair repaired_at_start_;
  GuardedRunFile* guarded_ = nullptr;  // the run data file once it has its own name
};

}  // namespace pivex
