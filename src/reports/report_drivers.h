// The report drivers: they ask for the classes (class selector), the
// destination (output name) and a confirmation, open the output channel, call
// the formatter for the selected classes or entries, and close the channel.
// Answers are kept in ctx.report_prompts for the rest of the run.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/context.h"
#include "core/status_codes.h"
#include "reports/report_run.h"

namespace pivex {

/// Stage filters of the drivers (the selector codes of the class selectors).
inline constexpr std::uint8_t FILTER_PRE = 253;
inline constexpr std::uint8_t FILTER_FINAL = 252;
inline constexpr std::uint8_t FILTER_ANY = 255;

/// Edits and validates the class selector. Returns the validated selector
/// (upper case, `ALL` stored as "*"), or nullptr after a cancelling key or a
/// selector that names no class of the filter (the error has been shown); the
/// reason is then in last_prompt_status.
const char* prompt_class_selector(Context& ctx, std::uint8_t filter);
/// Edits the output name; nullptr after a cancelling key.
const char* prompt_output_name(Context& ctx);
/// "よろしいですか": 1 for Yes (the notice is then shown on row 20), 0 for No.
int confirm_output(Context& ctx, std::string_view notice);

StatusCode run_class_report(Context& ctx, std::string_view title, ReportFormatter formatter,
                            std::uint8_t filter);
StatusCode run_entry_export(Context& ctx, std::string_view title, ReportFormatter formatter,
                            std::uint8_t filter);
StatusCode run_single_report(Context& ctx, std::string_view title, std::string_view trailer,
                             SingleReportFormatter formatter);
/// A card job writes to the printer itself: set-up (0), each class, finish (255).
using CardJob = StatusCode (*)(Context& ctx, std::uint16_t arg);
StatusCode run_card_job(Context& ctx, CardJob job, std::uint8_t filter);
StatusCode run_finish_time_report(Context& ctx, std::string_view title, ReportFormatter formatter,
                                  std::uint8_t filter);

/// The confirmed-rank screen: asks for PRE or FINAL, then shows it.
StatusCode confirmed_rank_list(Context& ctx);
/// Per class of the stage (253 or 252): starters, fixed, DNS, DNQ, still out.
/// Classes from the sixteenth on are shown in the second column (column 42).
StatusCode show_confirmed_ranks(Context& ctx, std::uint8_t stage);

}  // namespace pivex
