// What a report formatter works with while it writes one report: the context
// of the run (event, run data file, console, printer) and the open output
// channel. A formatter takes one 16-bit argument (a class index, an entry slot
// index, or a stage code 253/252) and returns 0 or ST_END.
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/status_codes.h"
#include "reports/output_channel.h"

namespace pivex {

struct ReportRun {
  Context& ctx;
  OutputChannel& out;
};

using ReportFormatter = StatusCode (*)(ReportRun& run, std::uint16_t arg);
using SingleReportFormatter = StatusCode (*)(ReportRun& run);

}  // namespace pivex
