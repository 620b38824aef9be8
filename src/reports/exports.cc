// Lines of the registration exports. The class and entry lines follow the
// grammars of the class definition file and of the entry file, so that the
// files written here import again to the same classes and entries.
#include "reports/exports.h"

#include "reports/report_records.h"
#include "timeutil/format_text.h"
#include "store/event_store.h"
#include "timeutil/time_format.h"

namespace pivex {
namespace {

std::string next_class_text(const Event& event, std::uint8_t next) {
  if (next == NEXT_NONE) return "*";
  if (next == NEXT_ALL) return "$";
  // 0 is an empty next-class field in the class file: it stays empty.
  return class_name_of(event, next);
}

std::string class_line(const Event& event, const ClassRecord& cls) {
  const std::string name(class_name(cls));
  const std::string limit = format_time(cls.time_limit, 0, 3).str();
  const std::string next = next_class_text(event, cls.next_class);
  if (!cls.is_final()) {
    return format_text("%c%s,%s,%d,%s", '@', name.c_str(), next.c_str(), cls.advance_order, limit.c_str());
  }
  const std::string start = format_time(cls.start_time, event.base_hour(), 3).str();
  std::string line = format_text("%c%s,%d,%s,%d,", '$', name.c_str(), cls.qualify_places, start.c_str(),
                                 cls.start_interval());
  line += next;
  line += format_text(",%d,%d,%s", cls.award_places, cls.prize_places, limit.c_str());
  // The first bib number is the ninth field of a final-class line; without it
  // a re-imported event would lose its bibs.
  if (cls.first_bib != 0) line += format_text(",%d", cls.first_bib);
  return line;
}

void append_age_club_prefecture(std::string& line, const EntryRecord& rec) {
  line += format_text(",%d,%s", rec.age, std::string(field_text(rec.club)).c_str());
  const std::string prefecture(field_text(rec.prefecture));
  if (!prefecture.empty()) line += "," + prefecture;
}

std::string entry_head(const Event& event, const EntryRecord& rec) {
  return format_text("%c%04d,%s,%s,%s", '#', rec.entry_number, std::string(field_text(rec.name)).c_str(),
                     std::string(field_text(rec.reading)).c_str(),
                     class_name_of(event, rec.stage[STAGE_PRE].class_index).c_str());
}

}  // namespace

StatusCode export_classes(ReportRun& run) {
  const Event& event = *run.ctx.event;
  // The base hour comes first: the start times below are clock times, and
  // the class file must be read with the same base hour to give them back.
  StatusCode st = run.out.output_line(format_text("&BASE_TIME=%d", event.base_hour()));
  if (st == ST_END) return st;
  for (int i = 1; i <= MAX_CLASSES; ++i) {
    const ClassRecord& cls = event.cls(i);
    if (cls.is_end()) break;
    if (cls.is_free()) continue;
    st = run.out.output_line(class_line(event, cls));
    if (st == ST_END) return st;
  }
  return 0;
}

StatusCode export_entries(ReportRun& run, std::uint16_t slot) {
  if (!read_record(run, slot)) return 0;
  const Event& event = *run.ctx.event;
  const EntryRecord& rec = event.current_record;
  if (rec.entry_number == ENTRY_DELETED) return 0;
  std::string line = entry_head(event, rec) + ",";
  const TimeValue start = rec.stage[STAGE_PRE].start;
  if (start != 0) line += format_time(start, event.base_hour(), 1).view();
  append_age_club_prefecture(line, rec);
  return run.out.output_line(line);
}

StatusCode export_full_entries(ReportRun& run, std::uint16_t slot) {
  if (!read_record(run, slot)) return 0;
  const Event& event = *run.ctx.event;
  const EntryRecord& rec = event.current_record;
  if (rec.entry_number == ENTRY_DELETED) return 0;
  const int base = event.base_hour();
  const StageResult& pre = rec.stage[STAGE_PRE];
  const StageResult& fin = rec.stage[STAGE_FINAL];
  std::string line = entry_head(event, rec);
  line += "[S";
  line += format_time(pre.start, base, 1).view();
  if (is_mark(pre.finish)) {
    line += format_text(",G:%X],", pre.finish);
  } else {
    line += ",G";
    line += format_time(pre.finish, base, 1).view();
    line += "],";
  }
  if (is_mark(fin.start)) {
    if (fin.start == MARK_FINAL_OPEN) line += "??:??:??";
  } else if (fin.class_index != 0 || fin.start != 0) {
    // A final stage with class 0 and start 0 is not in the final.
    line += class_name_of(event, fin.class_index);
    line += "[S";
    line += format_time(fin.start, base, 1).view();
    line += ",G";
    line += format_time(fin.finish, base, 1).view();
    line += "]";
  }
  append_age_club_prefecture(line, rec);
  return run.out.output_line(line);
}

}  // namespace pivex
