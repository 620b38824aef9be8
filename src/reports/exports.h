// The exports of the registration menu. The class export and the entry export
// write the line forms of the class definition file and of the entry file, so
// that an edited event can be imported again; the full-data export adds the
// start and finish times of both stages for inspection.
#pragma once

#include <cstdint>

#include "reports/report_run.h"

namespace pivex {

/// Every class record in table order ("@" preliminary, "$" final lines).
StatusCode export_classes(ReportRun& run);
/// The entry-file line ("#") of the entry in `slot`; nothing for a deleted one.
StatusCode export_entries(ReportRun& run, std::uint16_t slot);
/// The full-data line of the entry in `slot`; nothing for a deleted one.
StatusCode export_full_entries(ReportRun& run, std::uint16_t slot);

}  // namespace pivex
