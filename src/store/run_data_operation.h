// One operation of many writes, whole or not at all across a power cut:
//
//   RunDataOperation operation(run_data, IntentLabel::absentees);
//   ... records and the class area written, synced as before ...
//   const StatusCode done = operation.end();   // before the screen says done
//
// An operation left without `end` (an early return) ends when it goes out of
// scope.
#pragma once

#include "core/status_codes.h"
#include "store/intent_log.h"
#include "store/run_data_file.h"

namespace pivex {

class RunDataOperation {
 public:
  RunDataOperation(RunDataFile& file, IntentLabel label) : file_(file) { file_.begin_operation(label); }
  ~RunDataOperation() {
    if (!ended_) file_.end_operation();
  }
  RunDataOperation(const RunDataOperation&) = delete;
  RunDataOperation& operator=(const RunDataOperation&) = delete;

  /// Syncs the file and clears the intent: 0, or E_WRITE with the file and
  /// the event as before the operation (RunDataFile::end_operation).
  StatusCode end() {
    ended_ = true;
    return file_.end_operation();
  }

 private:
  RunDataFile& file_;
  bool ended_ = false;
};

}  // namespace pivex
