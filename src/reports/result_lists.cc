// Start lists and the four ranked result lists.
#include "reports/result_lists.h"

#include "reports/report_records.h"
#include "timeutil/format_text.h"
#include "results/result_pieces.h"
#include "reports/romaji.h"
#include "results/class_ranking.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "timeutil/text_routines.h"
#include "timeutil/time_format.h"

namespace pivex {
namespace {

constexpr std::uint8_t kFinishTimeless = STATUS_TIMELESS;  // DNF, DNS, DNQ, no start, penalty

template <std::size_t N>
std::string text_of(const std::array<char, N>& field) {
  return std::string(field_text(field));
}

using EntryLines = StatusCode (*)(ReportRun& run, const ClassRecord& cls, int stage);

// The frame shared by the ranked lists: rank the class, write its header,
// then the line(s) of every entry with a result, in ranking order.
StatusCode ranked_list(ReportRun& run, std::uint16_t class_index, EntryLines lines) {
  Event& event = *run.ctx.event;
  const ClassRecord& cls = event.cls(class_index);
  if (cls.starter_count == 0) return run.out.output_section_end();
  rank_class(event, *run.ctx.run_data, class_index);
  run.out.output_header(class_result_header(event, class_index));
  const int stage = class_stage(cls);
  for (int slot = cls.list_head; slot < TAIL_BASE; slot = event.slot(slot).next) {
    if (!read_record(run, slot)) continue;
    if (lines(run, cls, stage) == ST_END) return ST_END;
  }
  return run.out.output_section_end();
}

StatusCode participant_lines(ReportRun& run, const ClassRecord& cls, int stage) {
  const Event& event = *run.ctx.event;
  const EntryRecord& rec = event.current_record;
  const StageResult& r = rec.stage[static_cast<std::size_t>(stage)];
  const int base = event.base_hour();
  StatusCode st = run.out.output_line(format_text(
      "%s%-18s%-20s%2d %-18s[%-6d]", place_text(r, cls.time_limit).c_str(), text_of(rec.name).c_str(),
      text_of(rec.reading).c_str(), rec.age, text_of(rec.club).c_str(), rec.entry_number));
  if (st == ST_END) return st;
  std::string line = format_text("      %s  G", result_text(r, cls.time_limit).c_str());
  line += (r.status & kFinishTimeless) ? std::string("**:**:**") : format_time(r.finish, base, 1).str();
  line += format_text("  S%s", format_time(r.start, base, 1).c_str());
  return run.out.output_line(line);
}

StatusCode two_stage_lines(ReportRun& run, const ClassRecord& cls, int stage) {
  const Event& event = *run.ctx.event;
  const EntryRecord& rec = event.current_record;
  const StageResult& r = rec.stage[static_cast<std::size_t>(stage)];
  std::string line = format_text("%s%-16s%s %-14s%s ", place_text(r, cls.time_limit).c_str(),
                                 text_of(rec.name).c_str(), age_text(rec.age).c_str(),
                                 text_of(rec.club).c_str(),
                                 result_text(r, cls.time_limit).c_str());
  const StageResult& other = rec.stage[static_cast<std::size_t>(1 - stage)];
  if (other.class_index == 0) {
    line += " - ";
  } else {
    const std::uint16_t limit =
        other.class_index <= MAX_CLASSES ? event.cls(other.class_index).time_limit : 0;
    line += "[" + class_name_of(event, other.class_index) + "]-";
    line += place_text(other, limit);
    line += result_text(other, limit);
  }
  return run.out.output_line(line);
}

StatusCode flash_lines(ReportRun& run, const ClassRecord& cls, int stage) {
  const EntryRecord& rec = run.ctx.event->current_record;
  const StageResult& r = rec.stage[static_cast<std::size_t>(stage)];
  return run.out.output_line(format_text("%s%-18s%s %-16s%s", place_text(r, cls.time_limit).c_str(),
                                         text_of(rec.name).c_str(), age_text(rec.age).c_str(),
                                         text_of(rec.club).c_str(),
                                         result_text(r, cls.time_limit).c_str()));
}

StatusCode romaji_lines(ReportRun& run, const ClassRecord& cls, int stage) {
  const EntryRecord& rec = run.ctx.event->current_record;
  const StageResult& r = rec.stage[static_cast<std::size_t>(stage)];
  return run.out.output_line(format_text(
      "%s%-16s%-20s%s %-16s%s %s", place_text(r, cls.time_limit).c_str(), text_of(rec.name).c_str(),
      reading_to_romaji(field_text(rec.reading)).c_str(), age_text(rec.age).c_str(),
      text_of(rec.club).c_str(), result_text(r, cls.time_limit).c_str(),
      text_of(rec.prefecture).c_str()));
}

}  // namespace

StatusCode format_start_list(ReportRun& run, std::uint16_t class_index) {
  if (class_index == 0 || class_index > MAX_CLASSES) return run.out.output_section_end();
  Event& event = *run.ctx.event;
  build_start_order(event, class_index);
  const ClassRecord& cls = event.cls(class_index);
  run.out.output_header(to_full_width(class_name(cls), 0).view());
  const auto stage = static_cast<std::size_t>(class_stage(cls));
  const int base = event.base_hour();
  unsigned bib = cls.first_bib;
  for (int slot = cls.list_head; slot < TAIL_BASE; slot = event.slot(slot).next, ++bib) {
    if (!read_record(run, slot)) continue;
    const EntryRecord& rec = event.current_record;
    const TimeValue start = rec.stage[stage].start;
    if (start == MARK_NONE) continue;
    const std::string start_text = format_time(start, base, 1).str();
    const std::string name = text_of(rec.name);
    const std::string club(field_text(rec.club));
    const std::string line =
        cls.first_bib == 0
            ? format_text("  %s [%4d] %-14s %s", start_text.c_str(), rec.entry_number, name.c_str(), club.c_str())
            : format_text("  %s [%4u:%4d] %-14s %s", start_text.c_str(), bib, rec.entry_number, name.c_str(),
                          club.c_str());
    if (run.out.output_line(line) == ST_END) return ST_END;
  }
  return run.out.output_section_end();
}

StatusCode format_participant_list(ReportRun& run, std::uint16_t class_index) {
  return ranked_list(run, class_index, participant_lines);
}

StatusCode format_two_stage_list(ReportRun& run, std::uint16_t class_index) {
  return ranked_list(run, class_index, two_stage_lines);
}

StatusCode format_flash_list(ReportRun& run, std::uint16_t class_index) {
  return ranked_list(run, class_index, flash_lines);
}

StatusCode format_romaji_list(ReportRun& run, std::uint16_t class_index) {
  return ranked_list(run, class_index, romaji_lines);
}

}  // namespace pivex
