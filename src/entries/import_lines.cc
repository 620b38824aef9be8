#include "entries/import_lines.h"

#include "timeutil/text_routines.h"

namespace pivex {

std::vector<std::string_view> split_import_lines(std::string_view contents) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < contents.size()) {
    std::size_t n = 0;
    while (n < IMPORT_LINE_LIMIT && at + n < contents.size()) {
      if (contents[at + n++] == '\n') break;
    }
    lines.push_back(contents.substr(at, n));
    at += n;
  }
  return lines;
}

std::string import_line_text(std::string_view line) {
  std::string text(line.substr(0, line.find('\0')));
  cut_line_end(text);
  return text;
}

}  // namespace pivex
