// The five report drivers.
#include "reports/report_drivers.h"

#include <cstring>
#include <string>

#include "console/console.h"
#include "platform/sjis_text.h"
#include "reports/output_channel.h"
#include "reports/report_prompts.h"
#include "results/class_ranking.h"
#include "store/event.h"
#include "store/class_selector.h"

namespace pivex {
namespace {

const std::string& report_notice() {
  static const std::string kNotice = platform::to_sjis("ファイルへ出力します  ");
  return kNotice;
}

// Calls `visit` with every class the selector and the filter select, in
// class-table order; free class records are left out. Stops when `visit`
// returns false.
template <typename Visit>
void for_each_selected_class(Context& ctx, std::uint8_t filter, Visit visit) {
  std::string pattern(ctx.report_prompts->class_selector.data());
  const ClassArea& area = ctx.event->class_area;
  for (int index = next_matching_class(area, 0, pattern, filter); is_class_index(index);
       index = next_matching_class(area, index, pattern, filter)) {
    if (area.classes[static_cast<std::size_t>(index)].is_free()) continue;
    if (!visit(index)) return;
  }
}

// Opens the channel on the remembered output name (upper-cased there, as
// the operator will see it next time).
StatusCode open_output(Context& ctx, OutputChannel& out, std::string_view title) {
  std::array<char, OUTPUT_NAME_SIZE>& name = ctx.report_prompts->output_name;
  std::string destination(name.data());
  const StatusCode st = out.output_open(destination, title);
  if (destination.size() < name.size()) std::memcpy(name.data(), destination.data(), destination.size());
  return st;
}

StatusCode close_output(OutputChannel& out, std::string_view trailer) {
  return out.output_close(trailer) == E_WRITE ? ST_ERROR_SHOWN : 0;
}

// Steps 1 to 4 shared by the class reports and the entry exports.
StatusCode prepare_class_report(Context& ctx, OutputChannel& out, std::string_view title,
                                std::uint8_t filter) {
  if (prompt_class_selector(ctx, filter) == nullptr) return ctx.report_prompts->last_prompt_status;
  if (prompt_output_name(ctx) == nullptr) return ctx.report_prompts->last_prompt_status;
  if (confirm_output(ctx, report_notice()) == 0) return ST_NO;
  return open_output(ctx, out, title);
}

}  // namespace

StatusCode run_class_report(Context& ctx, std::string_view title, ReportFormatter formatter,
                            std::uint8_t filter) {
  OutputChannel out(ctx);
  const StatusCode st = prepare_class_report(ctx, out, title, filter);
  if (st == ST_NO) return 0;
  if (st != 0) return st;
  ReportRun run{ctx, out};
  for_each_selected_class(ctx, filter, [&](int index) {
    return formatter(run, static_cast<std::uint16_t>(index)) != ST_END;
  });
  return close_output(out, {});
}

StatusCode run_entry_export(Context& ctx, std::string_view title, ReportFormatter formatter,
                            std::uint8_t filter) {
  OutputChannel out(ctx);
  const StatusCode st = prepare_class_report(ctx, out, title, filter);
  if (st == ST_NO) return 0;
  if (st != 0) return st;
  ReportRun run{ctx, out};
  const Event& event = *ctx.event;
  if (std::strcmp(ctx.report_prompts->class_selector.data(), "*") == 0) {
    for (int slot = 1; slot <= MAX_ENTRIES && event.slot(slot).entry_number != ENTRY_END; ++slot) {
      if (formatter(run, static_cast<std::uint16_t>(slot)) == ST_END) break;
    }
  } else {
    bool stopped = false;
    for_each_selected_class(ctx, filter, [&](int index) {
      const auto stage = static_cast<std::size_t>(class_stage(event.cls(index)));
      for (int slot = 1; slot <= MAX_ENTRIES && event.slot(slot).entry_number != ENTRY_END; ++slot) {
        if (event.slot(slot).class_index[stage] != index) continue;
        if (formatter(run, static_cast<std::uint16_t>(slot)) == ST_END) {
          stopped = true;
          break;
        }
      }
      return !stopped;
    });
  }
  return close_output(out, {});
}

StatusCode run_single_report(Context& ctx, std::string_view title, std::string_view trailer,
                             SingleReportFormatter formatter) {
  if (prompt_output_name(ctx) == nullptr) return ctx.report_prompts->last_prompt_status;
  if (confirm_output(ctx, report_notice()) == 0) return 0;
  OutputChannel out(ctx);
  const StatusCode st = open_output(ctx, out, title);
  if (st != 0) return st;
  ReportRun run{ctx, out};
  formatter(run);
  return close_output(out, trailer);
}

StatusCode run_card_job(Context& ctx, CardJob job, std::uint8_t filter) {
  static const std::string kNotice = platform::to_sjis("印刷を行ないます  ");
  if (prompt_class_selector(ctx, filter) == nullptr) return ctx.report_prompts->last_prompt_status;
  if (confirm_output(ctx, kNotice) == 0) return 0;
  job(ctx, 0);
  // ST_PRINT_CANCELLED ends only the class the operator stopped.
  for_each_selected_class(ctx, filter, [&](int index) {
    return job(ctx, static_cast<std::uint16_t>(index)) != ST_END;
  });
  job(ctx, 255);
  return 0;
}

StatusCode run_finish_time_report(Context& ctx, std::string_view title, ReportFormatter formatter,
                                  std::uint8_t filter) {
  for (;;) {
    const char* selector = prompt_class_selector(ctx, filter);
    if (selector == nullptr) return ctx.report_prompts->last_prompt_status;
    if (std::strcmp(selector, "*") != 0 && std::strcmp(selector, "ALL") != 0) break;
    ctx.console->show_error(E_CLASS_KIND);
  }
  if (prompt_output_name(ctx) == nullptr) return ctx.report_prompts->last_prompt_status;
  if (confirm_output(ctx, report_notice()) == 0) return 0;
  OutputChannel out(ctx);
  const StatusCode st = open_output(ctx, out, title);
  if (st != 0) return st;
  ReportRun run{ctx, out};
  const std::string selector(ctx.report_prompts->class_selector.data());
  if (selector == "PRE") {
    formatter(run, SEL_PRE);
  } else if (selector == "FINAL") {
    formatter(run, SEL_FINAL);
  } else {
    for_each_selected_class(ctx, filter, [&](int index) {
      return formatter(run, static_cast<std::uint16_t>(index)) != ST_END;
    });
  }
  return close_output(out, {});
}

}  // namespace pivex
