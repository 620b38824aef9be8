// Access to the event and its records for the formatters.
#pragma once

#include <string>

#include "reports/report_run.h"
#include "store/event.h"

namespace pivex {

/// Reads the record of `slot` into the event's current_record. False when it
/// could not be read; the formatter then writes nothing for the entry.
bool read_record(ReportRun& run, int slot);

/// The name of class `index` when it is a class record (1..38), else empty.
std::string class_name_of(const Event& event, unsigned index);

}  // namespace pivex
