#include "results/record_batch.h"

#include "store/run_data_file.h"

namespace pivex {

bool RecordBatch::read(int slot) {
  const StatusCode status = run_data_.read_entry_record(slot);
  if (status == ST_FOUND) return true;
  keep(status == ST_OK ? E_NO_SUCH_CODE : status);
  return false;
}

bool RecordBatch::write() {
  const StatusCode status = run_data_.write_entry_record();
  if (status != ST_OK) {
    keep(status);
    return false;
  }
  ++written_;
  unsynced_ = true;
  return true;
}

StatusCode RecordBatch::finish() {
  if (unsynced_) {
    unsynced_ = false;
    const StatusCode status = run_data_.sync();
    if (status != ST_OK) keep(status);
  }
  return error_;
}

}  // namespace pivex
