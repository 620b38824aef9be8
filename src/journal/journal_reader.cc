#include "journal/journal_reader.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "platform/sjis_text.h"

namespace pivex {

namespace {

constexpr std::size_t kFields = 7;  // stamp, action, entry, class, stage, name, detail

bool is_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "YYYY-MM-DD HH:MM:SS"
bool is_stamp(std::string_view s) {
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':') return false;
  return is_digits(s.substr(0, 4)) && is_digits(s.substr(5, 2)) && is_digits(s.substr(8, 2)) &&
         is_digits(s.substr(11, 2)) && is_digits(s.substr(14, 2)) && is_digits(s.substr(17, 2));
}

bool is_action(std::string_view s) {
  if (s.empty() || s.size() > 16) return false;
  for (const char c : s) {
    if (!((c >= 'A' && c <= 'Z') || c == '_')) return false;
  }
  return true;
}

bool split_fields(std::string_view line, std::array<std::string_view, kFields>& fields) {
  std::size_t n = 0;
  std::size_t from = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', from);
    if (n == kFields - 1) {
      if (tab != std::string_view::npos) return false;
      fields[n] = line.substr(from);
      return true;
    }
    if (tab == std::string_view::npos) return false;
    fields[n++] = line.substr(from, tab - from);
    from = tab + 1;
  }
}

// A field for the terminal: UTF-8, and no byte that could drive it.
std::string shown_field(std::string_view sjis) {
  std::string text = platform::to_utf8(sjis);
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '.';
  }
  return text;
}

}  // namespace

bool parse_since(std::string_view text, int& minute) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view h = text.substr(0, colon);
  const std::string_view m = text.substr(colon + 1);
  if (!is_digits(h) || !is_digits(m) || h.size() > 2 || m.size() != 2) return false;
  const int hour = std::atoi(std::string(h).c_str());
  const int min = std::atoi(std::string(m).c_str());
  if (hour > 23 || min > 59) return false;
  minute = hour * 60 + min;
  return true;
}

JournalReading read_journal(std::string_view bytes, const JournalFilter& filter) {
  JournalReading out;
  std::size_t from = 0;
  while (from < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", from);
    // A last line without its CR LF was cut by a power cut or a full disk.
    const bool whole = end != std::string_view::npos;
    const std::string_view line = bytes.substr(from, whole ? end - from : std::string_view::npos);
    from = whole ? end + 2 : bytes.size();
    if (line.empty()) continue;
    std::array<std::string_view, kFields> f{};
    if (!whole || !split_fields(line, f) || !is_stamp(f[0]) || !is_action(f[1]) ||
        (!f[2].empty() && !is_digits(f[2]))) {
      ++out.damaged;
      continue;
    }
    if (filter.entry_number > 0 && (f[2].empty() || std::atoi(std::string(f[2]).c_str()) != filter.entry_number)) {
      continue;
    }
    if (filter.since_minute >= 0) {
      const int minute = std::atoi(std::string(f[0].substr(11, 2)).c_str()) * 60 +
                         std::atoi(std::string(f[0].substr(14, 2)).c_str());
      if (minute < filter.since_minute) continue;
    }
    std::string shown;
    for (std::size_t i = 0; i < kFields; ++i) {
      if (i > 0) shown += "  ";
      shown += shown_field(f[i]);
    }
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    out.text += shown + "\n";
    ++out.shown;
  }
  return out;
}

}  // namespace pivex
