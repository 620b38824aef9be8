// Award lists, the list of entries not yet returned, and the finish times.
#include "reports/award_lists.h"

#include "platform/sjis_text.h"
#include "reports/report_records.h"
#include "timeutil/format_text.h"
#include "results/result_pieces.h"
#include "results/class_ranking.h"
#include "store/event_store.h"
#include "store/class_selector.h"
#include "timeutil/text_routines.h"
#include "timeutil/time_format.h"

namespace pivex {
namespace {

std::string str(std::string_view v) { return std::string(v); }

// Walks the ranked list of an award list: entries within the award places and
// the time limit, irregular results skipped without renumbering.
template <typename LineOf>
StatusCode award_entries(ReportRun& run, int class_index, LineOf line_of) {
  Event& event = *run.ctx.event;
  const ClassRecord& cls = event.cls(class_index);
  const auto stage = static_cast<std::size_t>(class_stage(cls));
  for (int slot = cls.list_head; slot < TAIL_BASE; slot = event.slot(slot).next) {
    if (!read_record(run, slot)) continue;
    const EntryRecord& rec = event.current_record;
    const StageResult& r = rec.stage[stage];
    if (r.place > cls.award_places) break;
    if (r.status & STATUS_IRREGULAR) continue;
    if (r.elapsed > cls.time_limit) break;
    const char mark = (r.status & STATUS_PLACE_FIXED) ? ' ' : '?';
    if (run.out.output_line(line_of(cls, rec, r, mark)) == ST_END) return ST_END;
  }
  return 0;
}

}  // namespace

StatusCode format_award_list(ReportRun& run, std::uint16_t class_index) {
  static const std::string kNoAward = platform::to_sjis("%-10s  : **** 表彰対象外のクラス ****");
  static const std::string kNoStarters = platform::to_sjis("%-10s  : **** 参加者無し ****");
  Event& event = *run.ctx.event;
  const ClassRecord& cls = event.cls(class_index);
  const std::string name = str(class_name(cls));
  if (cls.award_places == 0 || cls.starter_count == 0) {
    const std::string& format = cls.award_places == 0 ? kNoAward : kNoStarters;
    if (run.out.output_line(format_text(format.c_str(), name.c_str())) == ST_END) return ST_END;
    return run.out.output_section_end();
  }
  rank_class(event, *run.ctx.run_data, class_index);
  run.out.output_header(class_result_header(event, class_index));
  const StatusCode st =
      award_entries(run, class_index, [](const ClassRecord&, const EntryRecord& rec, const StageResult& r, char mark) {
        return format_text("%c%s[%4d] %-16s[%-20s] %2d %-16s%s", mark, full_width_number(r.place).c_str(),
                           rec.entry_number, str(field_text(rec.name)).c_str(), str(field_text(rec.reading)).c_str(),
                           rec.age, str(field_text(rec.club)).c_str(), format_time(r.elapsed, 0, 1).c_str());
      });
  if (st == ST_END) return st;
  return run.out.output_section_end();
}

StatusCode format_award_list2(ReportRun& run, std::uint16_t class_index) {
  static const std::string kLine = platform::to_sjis("%c%-8s %s位 %-16s %2d %-16s%s %s");
  Event& event = *run.ctx.event;
  const ClassRecord& cls = event.cls(class_index);
  if (cls.award_places == 0 || cls.starter_count == 0) return run.out.output_section_end();
  rank_class(event, *run.ctx.run_data, class_index);
  const StatusCode st =
      award_entries(run, class_index, [](const ClassRecord& c, const EntryRecord& rec, const StageResult& r, char mark) {
        return format_text(kLine.c_str(), mark, str(class_name(c)).c_str(), full_width_number(r.place).c_str(),
                           str(field_text(rec.name)).c_str(), rec.age, str(field_text(rec.club)).c_str(),
                           format_time(r.elapsed, 0, 1).c_str(), str(field_text(rec.prefecture)).c_str());
      });
  if (st == ST_END) return st;
  return run.out.output_section_end();
}

std::string not_returned_line(ReportRun& run, int slot, int stage) {
  if (!read_record(run, slot)) return {};
  const Event& event = *run.ctx.event;
  const EntryRecord& rec = event.current_record;
  if (rec.entry_number == ENTRY_DELETED) return {};
  const StageResult& r = rec.stage[static_cast<std::size_t>(stage)];
  return format_text("%-10s %-18s S%s  %2d %-20s[%-6d]", class_name_of(event, r.class_index).c_str(),
                     str(field_text(rec.name)).c_str(), format_time(r.start, event.base_hour(), 1).c_str(),
                     rec.age, str(field_text(rec.club)).c_str(), rec.entry_number);
}

StatusCode format_not_returned(ReportRun& run) {
  static const std::string kNone = platform::to_sjis("  ** 無し **");
  const Event& event = *run.ctx.event;
  bool any = false;
  for (int slot = 1; slot <= MAX_ENTRIES; ++slot) {
    const EntrySlot& s = event.slot(slot);
    if (s.entry_number == ENTRY_END) break;
    // A deleted entry has left every list.
    if (s.entry_number == ENTRY_DELETED) continue;
    int stage = -1;
    if ((s.status[STAGE_PRE] & STATUS_ANY_RESULT) == 0) {
      stage = STAGE_PRE;
    } else if (!is_mark(s.start[STAGE_FINAL]) && is_class_index(s.class_index[STAGE_FINAL]) &&
               (s.status[STAGE_FINAL] & STATUS_ANY_RESULT) == 0) {
      // Only an entry that is in a final: a final stage without a class
      // (class 0, start 0) is not in the final.
      stage = STAGE_FINAL;
    }
    if (stage < 0) continue;
    const std::string line = not_returned_line(run, slot, stage);
    if (line.empty()) continue;
    if (run.out.output_line(line) == ST_END) return ST_END;
    any = true;
  }
  if (!any && run.out.output_line(kNone) == ST_END) return ST_END;
  return 0;
}

StatusCode format_finish_time_list(ReportRun& run, std::uint16_t x) {
  static const std::string kPre = platform::to_sjis("予選クラス");
  static const std::string kFinal = platform::to_sjis("決勝クラス");
  static const std::string kClass = platform::to_sjis("クラス : %s");
  Event& event = *run.ctx.event;
  build_finish_order(event, x);
  int stage = STAGE_PRE;
  if (x == SEL_PRE) {
    run.out.output_header(kPre);
  } else if (x == SEL_FINAL) {
    run.out.output_header(kFinal);
    stage = STAGE_FINAL;
  } else {
    const ClassRecord& cls = event.cls(x);
    run.out.output_header(format_text(kClass.c_str(), str(class_name(cls)).c_str()));
    stage = class_stage(cls);
  }
  return finish_time_lines(run, event.slot(LIST_HEAD).next, stage);
}

StatusCode finish_time_lines(ReportRun& run, int first, int stage) {
  const Event& event = *run.ctx.event;
  const int base = event.base_hour();
  for (int slot = first; slot < TAIL_BASE; slot = event.slot(slot).next) {
    if (!read_record(run, slot)) continue;
    const EntryRecord& rec = event.current_record;
    const StageResult& r = rec.stage[static_cast<std::size_t>(stage)];
    std::string line = format_text("%c%05d, %s, %s[%s],", '#', rec.entry_number, status_text(r, event.base_hour()).c_str(),
                                   str(field_text(rec.name)).c_str(), class_name_of(event, r.class_index).c_str());
    line += format_time(r.start, base, 1).view();
    if ((r.status & STATUS_ANY_RESULT) != 0 && (r.status & STATUS_TIMELESS) == 0) {
      line += format_text("(%s)", format_time(r.elapsed, 0, 1).c_str());
    }
    if (run.out.output_line(line) == ST_END) return ST_END;
  }
  return run.out.output_section_end();
}

}  // namespace pivex
