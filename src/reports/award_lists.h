// The award lists (entries that receive an award in each class), the list of
// entries not yet returned from the course, and the list of finish times in
// order of arrival.
#pragma once

#include <cstdint>
#include <string>

#include "reports/report_run.h"

namespace pivex {

StatusCode format_award_list(ReportRun& run, std::uint16_t class_index);
StatusCode format_award_list2(ReportRun& run, std::uint16_t class_index);
/// Every entry still out, in registration order; "  ** 無し **" when none.
StatusCode format_not_returned(ReportRun& run);
/// The line of one entry still out in `stage`; empty for a deleted entry.
std::string not_returned_line(ReportRun& run, int slot, int stage);
/// `x`: 253 every preliminary entry, 252 every final entry, or a class index.
StatusCode format_finish_time_list(ReportRun& run, std::uint16_t x);
/// Writes the finish-time line of every slot of the order from `first` on
/// (along `next` until a tail sentinel), then ends the section.
StatusCode finish_time_lines(ReportRun& run, int first, int stage);

}  // namespace pivex
