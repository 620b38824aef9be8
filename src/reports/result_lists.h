// The per-class lists of the participant and registration menus: start lists
// and the four ranked result lists. Each formatter is called by the class
// report driver with one class index at a time, orders or ranks the class,
// writes a class header and one or two lines per entry, and ends the section.
// Every line reads the entry's record from the run data file.
#pragma once

#include <cstdint>

#include "reports/report_run.h"

namespace pivex {

StatusCode format_start_list(ReportRun& run, std::uint16_t class_index);
StatusCode format_participant_list(ReportRun& run, std::uint16_t class_index);
StatusCode format_two_stage_list(ReportRun& run, std::uint16_t class_index);
StatusCode format_flash_list(ReportRun& run, std::uint16_t class_index);
StatusCode format_romaji_list(ReportRun& run, std::uint16_t class_index);

}  // namespace pivex
