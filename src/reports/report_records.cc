#include "reports/report_records.h"

#include "store/event_store.h"
#include "store/run_data_file.h"

namespace pivex {

bool read_record(ReportRun& run, int slot) {
  return run.ctx.run_data != nullptr && run.ctx.run_data->read_entry_record(slot) == ST_FOUND;
}

std::string class_name_of(const Event& event, unsigned index) {
  if (index < 1 || index > MAX_CLASSES) return {};
  return std::string(class_name(event.cls(static_cast<int>(index))));
}

}  // namespace pivex
