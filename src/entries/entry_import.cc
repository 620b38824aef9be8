#include "entries/entry_import.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/file_io.h"
#include "platform/sjis_text.h"
#include "platform/visible_text.h"
#include "entries/class_import.h"
#include "store/event_store.h"
#include "entries/import_encoding.h"
#include "entries/import_file.h"
#include "entries/import_lines.h"
#include "entries/import_target.h"
#include "store/run_data_file.h"
#include "entries/startup_dialogue.h"
#include "store/class_selector.h"
#include "timeutil/text_routines.h"
#include "timeutil/time_format.h"

namespace pivex {

namespace {

constexpr long ENTRY_NUMBER_MAX = 0xFFFE;  // 0xFFFF marks a deleted entry

bool is_ascii_alnum(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

template <std::size_t N>
void copy_field(std::array<char, N>& dest, std::string_view source, std::size_t budget) {
  copy_text_field(dest.data(), N, source, budget);
}

// "%-Ns": the text, filled with spaces to `width` bytes.
std::string left(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// The first preliminary class the selector names, passing over free records.
int prelim_class_of(const ClassArea& area, std::string selector) {
  std::uint8_t x = lookup_class(area, selector, SEL_PRE);
  while (is_class_index(x) && area.classes[x].is_free()) {
    x = next_matching_class(area, x, selector, SEL_PRE);
  }
  return is_class_index(x) ? x : 0;
}

// What `copy_text_field` keeps of `source` with `budget`, and with no
// budget at all; they differ when the field was cut.
std::string kept_text(std::string_view source, std::size_t budget) {
  std::vector<char> field(budget + 2, '\0');
  copy_text_field(field.data(), field.size(), source, budget);
  return std::string(field.data());
}

// One line of the listing for each field of the entry that its record
// cannot hold whole: the entry, the field, the text and what is kept.
void show_cut_fields(StartupDialogue& out, long number, const std::vector<std::string>& f) {
  static const std::string kCut = platform::to_sjis("\t切り詰め: #");
  static const std::string kKept = platform::to_sjis(" バイトまで: ");
  static const struct {
    std::size_t field;
    std::size_t budget;
    std::string what;
  } kFields[] = {{1, NAME_BUDGET, platform::to_sjis(" 名前 ")},
                 {2, READING_BUDGET, platform::to_sjis(" ふりがな ")},
                 {6, CLUB_BUDGET, platform::to_sjis(" 所属 ")},
                 {7, PREFECTURE_BUDGET, platform::to_sjis(" 県名 ")}};
  for (const auto& k : kFields) {
    const std::string_view source = f[k.field];
    const std::string kept = kept_text(source, k.budget);
    if (kept == kept_text(source, source.size() * 2)) continue;
    out.print(kCut + std::to_string(number) + k.what + "\"" + platform::visible_text(source) + "\" " +
              std::to_string(k.budget) + kKept + "\"" + platform::visible_text(kept) + "\"\n");
  }
}

}  // namespace

void copy_text_field(char* dest, std::size_t dest_size, std::string_view source, std::size_t budget) {
  if (dest_size == 0) return;
  std::size_t out = 0;
  const auto put = [&](unsigned char b) {
    if (out + 1 < dest_size) dest[out++] = static_cast<char>(b);
  };
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(source[i]); };
  long n = static_cast<long>(budget);
  std::size_t i = 0;
  while (n > 1 && i < source.size()) {
    const unsigned char b = byte(i);
    if (platform::is_sjis_lead(b)) {
      // A lead byte without its trail byte (the end of the field, or a byte
      // that cannot follow) is dropped, never stored half.
      if (i + 1 < source.size() && platform::is_sjis_trail(byte(i + 1))) {
        if (out + 2 >= dest_size) break;
        put(b);
        put(byte(i + 1));
        n -= 2;
        i += 2;
      } else {
        ++i;
      }
    } else if (b == ' ' && i + 1 < source.size() && byte(i + 1) == ' ') {
      if (out + 2 >= dest_size) break;
      put(0x81);
      put(0x40);
      n -= 2;
      i += 2;
    } else if ((b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF)) {
      put(b);
      n -= 1;
      ++i;
    } else {
      ++i;
    }
  }
  if (i < source.size()) {
    const unsigned char b = byte(i);
    if (is_ascii_alnum(b) || (b >= 0xA6 && b <= 0xDF)) put(b);
  }
  std::fill(dest + out, dest + dest_size, '\0');
}

StatusCode import_entry_line(const ImportTarget& to, std::string_view text) {
  static const std::string kDuplicate = platform::to_sjis("\t既に同じエントリが有ります。:");
  Event& event = to.event;
  StartupDialogue& out = to.out;
  std::vector<std::string> f(8);
  std::size_t at = 0;
  for (std::string& field : f) at += next_field(text.substr(at), field);

  // Everything that can refuse the line is checked before a slot is taken.
  long number = 0;
  read_integer(f[0], &number);
  if (number < 1 || number > ENTRY_NUMBER_MAX) {
    show_startup_refusal(out, E_BAD_ENTRY_NUMBER, text);
    return ST_OK;
  }
  const int x = prelim_class_of(event.class_area, f[3]);
  if (x == 0) {
    show_startup_refusal(out, E_NOT_PRELIM, text);
    return ST_OK;
  }
  ClockTime clock;
  const bool has_start = parse_time(f[4], clock) == ST_OK;
  const TimeValue start = has_start ? clock_to_time(clock, event.base_hour()) : MARK_NONE;
  if (has_start && !is_storable_clock_time(start)) {
    show_startup_refusal(out, E_BAD_TIME, text);
    return ST_OK;
  }

  const auto n = static_cast<std::uint16_t>(number);
  if (find_or_add_entry(event, to.file, n) != ST_NEW) {
    out.print(kDuplicate + std::to_string(n) + "\n");
    return ST_OK;
  }
  EntryRecord& r = event.current_record;
  const int i = r.slot_index;
  copy_field(r.name, f[1], NAME_BUDGET);
  copy_field(r.reading, f[2], READING_BUDGET);
  StageResult& pre = r.stage[STAGE_PRE];
  pre.class_index = static_cast<std::uint8_t>(x);
  if (has_start) {
    pre.start = start;
    r.stage[STAGE_FINAL].start = MARK_FINAL_OPEN;
  } else {
    pre.start = MARK_NONE;
    pre.finish = MARK_VOID;
    pre.elapsed = MARK_VOID;
    pre.status = STATUS_NO_START;
  }
  r.age = static_cast<std::uint8_t>(read_integer(f[5]) & 0xFF);
  copy_field(r.club, f[6], CLUB_BUDGET);
  copy_field(r.prefecture, f[7], PREFECTURE_BUDGET);
  show_cut_fields(out, number, f);

  // The slot is filled from the record once the record is in the file; a
  // write that fails leaves slot and counters as they were.
  EntrySlot& slot = event.slot(i);
  const EntrySlot before = slot;
  slot = EntrySlot{};
  if (to.file.write_entry_record() != ST_OK) {
    slot = before;
    show_startup_refusal(out, E_WRITE, text);
    return E_WRITE;
  }
  if (has_start) {
    ClassRecord& cls = event.cls(x);
    cls.latest_start = std::max(cls.latest_start, start);
    ++cls.starter_count;
    ++event.counters.starters[STAGE_PRE];
    ++event.counters.remaining[STAGE_PRE];
  }

  if (to.settings.quiet_mode) return ST_OK;
  std::string line = "Rec:" + left(std::to_string(i), 3) + " = #" + left(std::to_string(n), 3) + "[" +
                     left(class_name(event.cls(x)), 8) + "] " + left(field_text(r.name), 12) + "S" +
                     format_time(pre.start, event.base_hour(), 1).str() + " " +
                     left(field_text(r.club), 4) + " " + std::string(field_text(r.prefecture)) + "\n";
  out.print(line);
  return ST_OK;
}

StatusCode import_entries(const ImportTarget& to) {
  static const std::string kClassWrite = platform::to_sjis("  クラスデータの書込みエラー ");
  const std::string& name = to.settings.entry_file_name;
  static const std::string kEntryFile = platform::to_sjis("  参加者データファイル ");
  std::string contents;
  switch (read_import_file(to, name, E_NO_ENTRY_FILE, kEntryFile, contents)) {
    case ImportFile::Read:
      break;
    case ImportFile::Missing:
      return ST_OK;
    case ImportFile::Refused:
      return E_FATAL;
  }
  decode_import_contents(contents, name, to.out);
  to.event.current_record = EntryRecord{};
  StatusCode written = to.file.write_entry_record();  // the placeholder record 0 again

  for (const std::string_view raw : split_import_lines(contents)) {
    if (written != ST_OK) break;
    const std::string line = import_line_text(raw);
    if (line.empty()) continue;
    if (line[0] == '#') {
      written = import_entry_line(to, std::string_view(line).substr(1));
    } else if (line[0] >= '0' && line[0] <= '9') {
      written = import_entry_line(to, line);
    } else {
      show_startup_message_wait(to.out, E_ENTRY_FORMAT, line);
    }
  }
  if (written != ST_OK || to.file.write_class_area() != ST_OK) {
    to.out.print_error(kClassWrite + ": " + to.file.last_error_text() + "\n");
    return E_WRITE;
  }
  return ST_OK;
}

}  // namespace pivex
