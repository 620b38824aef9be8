#include "interchange/html/live_results.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/settings.h"
#include "platform/memory_files.h"
#include "platform/sjis_text.h"
#include "results/result_pieces.h"
#include "results/class_ranking.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "entries/run_data_opening.h"
#include "store/run_data_format.h"
#include "entries/startup_dialogue.h"
#include "timeutil/time_format.h"

namespace pivex::live {
namespace {

constexpr const char* kImageName = "RUN_DATA";

// The loader's listing and messages have no reader here.
class SilentOutput final : public StartupDialogue {
 public:
  void print(std::string_view) override {}
  void print_error(std::string_view) override {}
  void wait_key() override {}
};

// A place, result or time text of the lists in UTF-8 for a page: blanks at
// both ends dropped, runs of blanks inside made one, full-width digits made
// ASCII ("?１" -> "?1", "  Ｐ  3 " -> "Ｐ 3").
std::string web_text(std::string_view sjis) {
  const std::string utf8 = platform::to_utf8(sjis);
  std::string out;
  out.reserve(utf8.size());
  bool blank = false;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // U+3000 (ideographic space) is E3 80 80; U+FF10..U+FF19 are EF BC 90..99.
    const bool wide_space = c == 0xE3 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
                            static_cast<unsigned char>(utf8[i + 2]) == 0x80;
    if (c == ' ' || wide_space) {
      blank = true;
      if (wide_space) i += 2;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    if (c == 0xEF && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xBC &&
        static_cast<unsigned char>(utf8[i + 2]) >= 0x90 && static_cast<unsigned char>(utf8[i + 2]) <= 0x99) {
      out += static_cast<char>('0' + (static_cast<unsigned char>(utf8[i + 2]) - 0x90));
      i += 2;
      continue;
    }
    out += utf8[i];
  }
  return out;
}

// A name or club as entered, in UTF-8: only the blanks (' ', U+3000) at both
// ends dropped.
template <std::size_t N>
std::string field_utf8(const std::array<char, N>& field) {
  static constexpr std::string_view kWide = "\u3000";
  const std::string utf8 = platform::to_utf8(field_text(field));
  std::string_view s = utf8;
  for (bool cut = true; cut;) {
    cut = true;
    if (s.starts_with(' ')) s.remove_prefix(1);
    else if (s.starts_with(kWide)) s.remove_prefix(kWide.size());
    else if (s.ends_with(' ')) s.remove_suffix(1);
    else if (s.ends_with(kWide)) s.remove_suffix(kWide.size());
    else cut = false;
  }
  return std::string(s);
}

std::string clock_text(TimeValue value, int base_hour) { return web_text(format_time(value, base_hour, 1).view()); }

// A clock time as a second of the day: the page's script compares it with
// its own clock.
int second_of_day(TimeValue value, int base_hour) { return (base_hour * 3600 + value) % 86400; }

// A duration the way the lists print it, "0:52:00".
std::string duration_text(TimeValue seconds) { return web_text(format_time(seconds, 0, 1).view()); }

LiveRow row_of(const EntryRecord& rec, const ClassRecord& cls, int stage, int base_hour) {
  const StageResult& r = rec.stage[static_cast<std::size_t>(stage)];
  LiveRow row;
  row.entry_number = rec.entry_number;
  row.name = field_utf8(rec.name);
  row.club = field_utf8(rec.club);
  row.place = web_text(place_text(r, cls.time_limit));
  if ((r.status & STATUS_ANY_RESULT) != 0) row.result = web_text(result_text(r, cls.time_limit));
  if (!is_mark(r.start)) {
    row.start = clock_text(r.start, base_hour);
    row.start_second = second_of_day(r.start, base_hour);
  }
  // The record keeps the finish as keyed even when a penalty took the place
  // of the time, so a penalty shows the time it took beside its count.
  if ((r.status & STATUS_ANY_RESULT) != 0 && !is_mark(r.finish) && r.finish != 0) {
    row.finish = r.finish;
    row.finish_second = second_of_day(r.finish, base_hour);
    if ((r.status & STATUS_PENALTY) != 0 && !is_mark(r.start) && r.finish > r.start) {
      row.penalty_time = duration_text(static_cast<TimeValue>(r.finish - r.start));
    }
  }
  return row;
}

// "+m:ss" under an hour, "+h:mm:ss" from an hour on.
std::string behind_text(unsigned seconds) {
  char text[24];
  if (seconds < 3600) {
    std::snprintf(text, sizeof text, "+%u:%02u", seconds / 60, seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "+%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  }
  return text;
}

// A placed result: a place number, with or without the "?" of a place that
// can still change.
bool is_placed(const StageResult& r, TimeValue time_limit) {
  return (r.status & STATUS_ANY_RESULT) != 0 && (r.status & STATUS_IRREGULAR) == 0 && r.elapsed <= time_limit;
}

bool keyword_matches(std::string_view image, std::string_view keyword) {
  ClassAreaBytes bytes{};
  std::memcpy(bytes.data(), image.data(), bytes.size());
  ClassArea area;
  decode_class_area(bytes, area);
  std::size_t n = 0;
  while (n < area.header.magic.size() && area.header.magic[n] != 0) ++n;
  return std::string_view(reinterpret_cast<const char*>(area.header.magic.data()), n) == keyword;
}

// Ranks class n as the participant list does and takes its rows, then the
// runners still out from the start order (which also numbers the bibs).
LiveClass read_class(Event& event, RunDataFile& run_data, int n) {
  ClassRecord& cls = event.cls(n);
  const int stage = class_stage(cls);
  const int base = event.base_hour();
  LiveClass out;
  out.index = n;
  out.name = web_text(class_name(cls));
  out.is_final = cls.is_final();
  out.has_bibs = cls.is_final() && cls.first_bib != 0;
  out.time_limit = web_text(format_time(cls.time_limit, 0, 3).view());
  out.time_limit_seconds = cls.time_limit;
  if (cls.starter_count == 0) {
    out.complete = true;
    return out;
  }
  rank_class(event, run_data, n);
  out.complete = (cls.flags & CLASS_COMPLETE) != 0;
  std::vector<int> ranked_slots;
  bool have_first = false;
  TimeValue first_time = 0;  // elapsed of the first placed result: the others count behind it
  for (int slot = cls.list_head; slot < TAIL_BASE; slot = event.slot(slot).next) {
    if (run_data.read_entry_record(slot) != ST_FOUND) continue;
    out.ranked.push_back(row_of(event.current_record, cls, stage, base));
    ranked_slots.push_back(slot);
    const StageResult& r = event.current_record.stage[static_cast<std::size_t>(stage)];
    if (!is_placed(r, cls.time_limit)) continue;
    if (!have_first) {
      have_first = true;
      first_time = r.elapsed;
    }
    out.ranked.back().behind = behind_text(r.elapsed >= first_time ? r.elapsed - first_time : 0u);
  }

  build_start_order(event, n);
  unsigned bib = cls.first_bib;
  std::vector<unsigned> bib_of(SLOT_COUNT, 0);
  for (int slot = cls.list_head; slot < TAIL_BASE; slot = event.slot(slot).next, ++bib) {
    if (out.has_bibs) bib_of[static_cast<std::size_t>(slot)] = bib;
    const EntrySlot& s = event.slot(slot);
    const auto k = static_cast<std::size_t>(stage);
    if (!still_out(s.status[k]) || is_mark(s.start[k])) continue;
    if (run_data.read_entry_record(slot) != ST_FOUND) continue;
    out.still_out.push_back(row_of(event.current_record, cls, stage, base));
    out.still_out.back().bib = bib_of[static_cast<std::size_t>(slot)];
  }
  for (std::size_t i = 0; i < ranked_slots.size(); ++i) {
    out.ranked[i].bib = bib_of[static_cast<std::size_t>(ranked_slots[i])];
  }
  return out;
}

}  // namespace

StatusCode read_live_results(std::string_view image, std::string_view keyword, LiveEvent& out) {
  out = LiveEvent{};
  if (image.size() < static_cast<std::size_t>(CLASS_AREA_SIZE)) return E_BAD_CLASS_DATA;
  if (!keyword_matches(image, keyword)) return E_BAD_DATA_FILE;

  platform::MemoryFiles files;
  files.set(kImageName, std::string(image));
  Settings settings;
  settings.run_data_name = kImageName;
  settings.run_data_keyword = std::string(keyword);
  settings.quiet_mode = true;
  SilentOutput silent;
  auto event = std::make_unique<Event>();
  clear_event_data(*event);
  RunDataFile run_data(*event, settings, files, silent);
  if (open_run_data(run_data, *event, settings, files, silent) != 0) return E_BAD_CLASS_DATA;

  if (event->counters.latest_finish != 0) {
    out.latest_finish = clock_text(event->counters.latest_finish, event->base_hour());
  }
  for (int n = 1; n <= MAX_CLASSES && !event->cls(n).is_end(); ++n) {
    if (event->cls(n).is_free()) continue;
    out.classes.push_back(read_class(*event, run_data, n));
  }
  return ST_OK;
}

}  // namespace pivex::live
