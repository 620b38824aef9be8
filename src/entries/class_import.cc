#include "entries/class_import.h"

#include <cctype>
#include <string>

#include "core/settings.h"
#include "platform/file_io.h"
#include "platform/sjis_text.h"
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

// The fields of a class line, in order; missing trailing fields are empty.
std::vector<std::string> split_fields(std::string_view text, std::size_t count) {
  std::vector<std::string> fields(count);
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    at += next_field(text.substr(at), fields[i]);
  }
  return fields;
}

// A class name as it is stored: upper case, the first 9 bytes, without a
// lead byte that lost its trail byte.
std::string stored_class_name(std::string field) {
  platform::to_upper_ascii(field);
  std::string name(platform::cut_at_char_boundary(field, CLASS_NAME_SIZE - 1));
  std::size_t i = 0;
  while (i < name.size()) {
    const bool pair = platform::is_sjis_lead(static_cast<unsigned char>(name[i]));
    if (pair && i + 1 == name.size()) {
      name.pop_back();
      break;
    }
    i += pair ? 2 : 1;
  }
  return name;
}

// A duration or a clock time as the class file writes it: whatever part of
// the time could be read (0 for an empty field).
TimeValue read_time(std::string_view text, int base_hour) {
  ClockTime clock;
  parse_time(text, clock);
  return clock_to_time(clock, base_hour);
}

std::string number_text(long v) { return std::to_string(v); }

// A name that a class line may give a class; shows the refusal otherwise.
bool accept_class_name(const ImportTarget& to, const std::string& name, std::string_view line) {
  if (is_valid_class_name(name)) return true;
  show_startup_refusal(to.out, E_BAD_CLASS, line);
  return false;
}

}  // namespace

bool is_valid_class_name(std::string_view name) {
  if (name.empty() || name == "PRE" || name == "FINAL" || name == "ALL") return false;
  if (static_cast<unsigned char>(name[0]) == CLASS_NAME_FREE) return false;
  // A control byte in a name would be sent to the terminal on every screen.
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return name.find('*') == std::string_view::npos && name.find('?') == std::string_view::npos;
}

std::int16_t read_integer(std::string_view text, long* value) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (v < 1000000) v = v * 10 + (text[i] - '0');  // large enough to be out of every range
    ++i;
  }
  if (negative) v = -v;
  if (value != nullptr) *value = v;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

void split_key_value(std::string_view text, std::string& key, std::string& value) {
  std::size_t at = skip_blanks(text);
  key.clear();
  while (at < text.size() && text[at] != '=' && text[at] != '\0') {
    const bool pair = platform::is_sjis_lead(static_cast<unsigned char>(text[at])) && at + 1 < text.size();
    key.append(text.substr(at, pair ? 2 : 1));
    at += pair ? 2 : 1;
  }
  cut_at_blank(key);
  if (at < text.size() && text[at] == '=') ++at;
  std::string_view rest = text.substr(at);
  rest = rest.substr(skip_blanks(rest));
  value.assign(rest.substr(0, rest.find('\0')));
  cut_at_blank(value);
  key = std::string(platform::cut_at_char_boundary(key, OPTION_TEXT_LIMIT));
  value = std::string(platform::cut_at_char_boundary(value, OPTION_TEXT_LIMIT));
}

StatusCode set_base_hour(Event& event, std::string_view text) {
  if (text.empty()) return E_NO_TIME;
  long n = 0;
  read_integer(text, &n);
  if (n < 0 || n + 7 > 24) return E_BAD_TIME;
  event.class_area.header.base_hour = static_cast<std::uint16_t>(n);
  return ST_OK;
}

void import_option_line(const ImportTarget& to, std::string_view text) {
  std::string field;
  const std::size_t after = next_field(text, field);
  const std::string_view rest = text.substr(after);
  std::string key, value;
  split_key_value(field, key, value);
  platform::to_upper_ascii(key);
  static constexpr std::string_view kBaseTime = "BASE_TIME";
  if (key.size() <= kBaseTime.size() && kBaseTime.substr(0, key.size()) == key) {
    set_base_hour(to.event, value);
  } else {
    show_startup_message_wait(to.out, E_CLASS_OPTION, rest);
  }
}

int resolve_next_class(Event& event, std::string& text, StatusCode& error) {
  error = ST_OK;
  if (text.empty()) return 0;
  if (text[0] == '*') return NEXT_NONE;
  if (text[0] == '$') return NEXT_ALL;
  text = stored_class_name(text);
  const std::uint8_t r = lookup_class(event.class_area, text, SEL_FINAL);
  if (is_class_index(r)) return r;
  if (r != 0) {
    error = E_NOT_FINAL;
    return 0;
  }
  if (!is_valid_class_name(text)) {
    error = E_BAD_CLASS;
    return 0;
  }
  int index = 0;
  if (find_free_class(event, index) != ST_CLASS_NEW) {
    error = E_TOO_MANY_CLASSES;
    return 0;
  }
  ClassRecord& record = event.cls(index);
  record = ClassRecord{};
  set_class_name(record, text);
  record.flags = CLASS_FINAL | CLASS_PLACEHOLDER;
  return index;
}

void import_prelim_class(const ImportTarget& to, std::string_view text) {
  static const std::string kPrelim = platform::to_sjis("予選クラス : ");
  static const std::string kFinal = platform::to_sjis("決勝クラス : ");
  static const std::string kOrder = platform::to_sjis("  決勝進出順序 : ");
  static const std::string kNoFinal = platform::to_sjis("決勝クラス無し");
  static const std::string kLimit = platform::to_sjis("規定時間 : ");
  Event& event = to.event;
  StartupDialogue& out = to.out;
  std::vector<std::string> f = split_fields(text, 4);

  std::string name = stored_class_name(f[0]);
  if (!accept_class_name(to, name, std::string("@").append(text))) return;
  std::string looked_up = name;
  const std::uint8_t found = lookup_class(event.class_area, looked_up, SEL_ANY);
  if (is_class_index(found)) {
    show_startup_message_wait(out, E_DUP_PRELIM, class_name(event.cls(found)));
    return;
  }
  int index = 0;
  if (find_free_class(event, index) != ST_CLASS_NEW) {
    show_startup_message_wait(out, E_TOO_MANY_CLASSES);
    return;
  }
  ClassRecord& record = event.cls(index);
  record = ClassRecord{};
  set_class_name(record, name);
  StatusCode error = ST_OK;
  record.next_class = static_cast<std::uint8_t>(resolve_next_class(event, f[1], error));
  if (error != ST_OK) show_startup_message_wait(out, error, f[1]);
  record.advance_order = static_cast<std::uint16_t>(read_integer(f[2]));
  record.time_limit = read_time(f[3], 0);
  record.flags = 0;
  record.list_head = 0;

  if (to.settings.quiet_mode) return;
  std::string line = kPrelim + name + "  ";
  if (is_class_index(record.next_class)) {
    line += kFinal + std::string(class_name(event.cls(record.next_class))) + kOrder +
            number_text(record.advance_order) + "  ";
  } else {
    line += kNoFinal;
  }
  line += kLimit + format_time(record.time_limit, 0, 4).str() + ":00\n";
  out.print(line);
}

void import_final_class(const ImportTarget& to, std::string_view text) {
  static const std::string kName = platform::to_sjis("クラス名 : ");
  static const std::string kPre = platform::to_sjis("  予選 ");
  static const std::string kPlaces = platform::to_sjis(" 位まで スタート時刻 : ");
  static const std::string kMass = platform::to_sjis("一斉スタート\n");
  static const std::string kInterval = platform::to_sjis("秒間隔\n");
  static const std::string kNoNext = platform::to_sjis("\t次クラス無し ");
  static const std::string kNoNextAll = platform::to_sjis("\t次クラス無し(全員出場) ");
  static const std::string kNext = platform::to_sjis("\t次クラス : ");
  static const std::string kAward = platform::to_sjis("表彰 : ");
  static const std::string kPrize = platform::to_sjis("  入賞 : ");
  static const std::string kLimit = platform::to_sjis("  規定時間 : ");
  Event& event = to.event;
  StartupDialogue& out = to.out;
  const std::string line_text = std::string("$").append(text);
  std::vector<std::string> f = split_fields(text, 9);

  std::string name = stored_class_name(f[0]);
  if (!accept_class_name(to, name, line_text)) return;

  // The first start: empty or malformed stores 0 (set later in the class
  // editor); a time that cannot be stored refuses the line.
  TimeValue start = 0;
  ClockTime clock;
  if (parse_time(f[2], clock) == ST_OK) {
    start = clock_to_time(clock, event.base_hour());
    if (!is_storable_clock_time(start)) {
      show_startup_refusal(out, E_BAD_TIME, line_text);
      return;
    }
  }

  std::string looked_up = name;
  const std::uint8_t found = lookup_class(event.class_area, looked_up, SEL_ANY);
  int index = 0;
  if (is_class_index(found)) {
    if ((event.cls(found).flags & CLASS_PLACEHOLDER) == 0) {
      show_startup_message_wait(out, E_DUP_FINAL, name);
      return;
    }
    index = found;
  } else if (find_free_class(event, index) != ST_CLASS_NEW) {
    show_startup_message_wait(out, E_TOO_MANY_CLASSES);
    return;
  }
  ClassRecord& record = event.cls(index);
  record = ClassRecord{};
  set_class_name(record, name);
  record.flags = CLASS_FINAL;  // seen as a final while its own next class is resolved
  record.qualify_places = static_cast<std::uint16_t>(read_integer(f[1]));
  record.start_time = start;
  record.start_interval() = static_cast<std::uint16_t>(read_integer(f[3]));
  StatusCode error = ST_OK;
  record.next_class = static_cast<std::uint8_t>(resolve_next_class(event, f[4], error));
  if (error != ST_OK) show_startup_message_wait(out, error, f[4]);
  record.award_places = static_cast<std::uint16_t>(read_integer(f[5]));
  record.prize_places = static_cast<std::uint16_t>(read_integer(f[6]));
  record.time_limit = read_time(f[7], 0);
  record.first_bib = static_cast<std::uint16_t>(read_integer(f[8]));
  record.list_head = 0;

  if (to.settings.quiet_mode) return;
  std::string line = kName + name + kPre + number_text(record.qualify_places) + kPlaces +
                     format_time(record.start_time, event.base_hour(), 4).str() + ":00  ";
  line += record.start_interval() == 0 ? kMass : number_text(record.start_interval()) + kInterval;
  if (record.next_class == NEXT_ALL) {
    line += kNoNextAll;
  } else if (is_class_index(record.next_class)) {
    line += kNext + std::string(class_name(event.cls(record.next_class))) + "  ";
  } else {
    line += kNoNext;
  }
  line += kAward + number_text(record.award_places) + kPrize + number_text(record.prize_places) +
          kLimit + format_time(record.time_limit, 0, 4).str() + ":00\n";
  out.print(line);
}

StatusCode import_classes(const ImportTarget& to) {
  static const std::string kClassWrite = platform::to_sjis("  クラスデータの書込みエラー ");
  const std::string& name = to.settings.class_file_name;
  static const std::string kClassFile = platform::to_sjis("  クラスデータファイル ");
  std::string contents;
  switch (read_import_file(to, name, E_NO_CLASS_FILE, kClassFile, contents)) {
    case ImportFile::Read:
      break;
    case ImportFile::Missing:
      return ST_OK;
    case ImportFile::Refused:
      return E_FATAL;
  }
  decode_import_contents(contents, name, to.out);
  to.event.current_record = EntryRecord{};
  if (to.file.write_entry_record() != ST_OK) {  // the placeholder record 0
    to.out.print_error(kClassWrite + ": " + to.file.last_error_text() + "\n");
    return E_WRITE;
  }

  int class_lines = 0;
  for (const std::string_view raw : split_import_lines(contents)) {
    const std::string line = import_line_text(raw);
    if (line.empty()) continue;
    const std::string_view rest = std::string_view(line).substr(1);
    switch (line[0]) {
      case '&':
        if (class_lines == 0) {
          import_option_line(to, rest);
        } else {
          show_startup_message_wait(to.out, E_CLASS_OPTION, line);
        }
        break;
      case '@':
        import_prelim_class(to, rest);
        ++class_lines;
        break;
      case '$':
        import_final_class(to, rest);
        ++class_lines;
        break;
      default:
        show_startup_message_wait(to.out, E_CLASS_FORMAT, line);
        break;
    }
  }
  if (to.file.write_class_area() != ST_OK) {
    to.out.print_error(kClassWrite + ": " + to.file.last_error_text() + "\n");
    return E_WRITE;
  }
  return ST_OK;
}

}  // namespace pivex
