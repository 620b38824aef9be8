// Reads the participant result list (Shift-JIS, as the golden file of the
// report tests holds it) into its entries per class, with the place and
// result texts as the live pages show them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sjis_text.h"

namespace pivex::testing {

inline std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A list text as a page shows it: UTF-8, no blanks at the ends, one blank
// between words, ASCII digits.
inline std::string shown(std::string_view sjis) {
  std::string result;
  std::istringstream words(platform::to_utf8(sjis));
  for (std::string w; words >> w;) {
    for (std::size_t at; (at = w.find("\u3000")) != std::string::npos;) w.replace(at, 3, " ");
    for (int d = 0; d <= 9; ++d) {
      const std::string wide = "\xEF\xBC" + std::string(1, static_cast<char>(0x90 + d));
      for (std::size_t at; (at = w.find(wide)) != std::string::npos;) w.replace(at, 3, std::to_string(d));
    }
    std::istringstream parts(w);
    for (std::string p; parts >> p;) result += (result.empty() ? "" : " ") + p;
  }
  return result;
}

// One listed entry: number, place text, result text.
struct Listed {
  int number;
  std::string place;
  std::string result;
  bool operator==(const Listed&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Listed& l) {
  return os << l.number << " '" << l.place << "' '" << l.result << "'";
}

// The participant result list (Shift-JIS, two lines per entry): per class
// the entries in list order. Line 1 starts with the 5-byte place and ends
// with "[number]", line 2 holds the 8-byte result after 6 blanks.
inline std::map<std::string, std::vector<Listed>> read_participant_list(const std::string& sjis) {
  std::map<std::string, std::vector<Listed>> out;
  std::istringstream in(sjis);
  std::string line, current;
  Listed pending{};
  bool have_pending = false;
  const std::string now = platform::to_sjis("現在");
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.find(now) != std::string::npos) {
      const std::string name = platform::to_utf8(line.substr(0, line.find(' ')));
      current.clear();
      for (std::size_t i = 0; i < name.size(); i += 3) {  // full-width U+FF01..U+FF5E
        const unsigned cp = ((name[i] & 0x0F) << 12) | ((name[i + 1] & 0x3F) << 6) | (name[i + 2] & 0x3F);
        current += static_cast<char>(cp - 0xFEE0);
      }
      out[current];
    } else if (line.back() == ']' && line.rfind('[') != std::string::npos) {
      pending = {std::atoi(line.c_str() + line.rfind('[') + 1), shown(line.substr(0, 5)), ""};
      have_pending = true;
    } else if (have_pending) {
      pending.result = shown(line.substr(6, 8));
      out[current].push_back(pending);
      have_pending = false;
    }
  }
  return out;
}

/// The golden participant list of the report tests' event.
inline std::map<std::string, std::vector<Listed>> golden_participant_list() {
  return read_participant_list(file_text(PIVEX_SOURCE_DIR "/tests/fixtures/reports/participant_list.txt"));
}

}  // namespace pivex::testing
