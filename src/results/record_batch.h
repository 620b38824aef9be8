// A batch of record rewrites made by one operation (a ranking, a final
// start-time calculation). Records are read into and written from the event's
// `current_record` one at a time; the disk is synced once, when the operation
// ends, not after every record. The first failure is kept and reported at the
// end; the operation goes on with the other records.
#pragma once

#include "app/status_codes.h"

namespace pivex {

class RunDataFile;

class RecordBatch {
 public:
  explicit RecordBatch(RunDataFile& run_data) : run_data_(run_data) {}
  RecordBatch(const RecordBatch&) = delete;
  RecordBatch& operator=(const RecordBatch&) = delete;

  /// Reads the record of `slot` into `current_record`. False (the error
  /// kept) when it could not be read; the caller must then not write it.
  bool read(int slot);

  /// Writes `current_record` at its own slot. False (the error kept) when the
  /// write was short.
  bool write();

  /// Syncs once when anything was written. The first read, write or sync
  /// error of the batch, or ST_OK. Further calls sync only what is new.
  StatusCode finish();

  /// Records written so far.
  int written() const { return written_; }
  /// The first error met so far, or ST_OK.
  StatusCode error() const { return error_; }

 private:
  void keep(StatusCode status) {
    if (error_ == ST_OK) error_ = status;
  }

  RunDataFile& run_data_;
  StatusCode error_ = ST_OK;
  int written_ = 0;
  bool unsynced_ = false;
};

}  // namespace pivex
