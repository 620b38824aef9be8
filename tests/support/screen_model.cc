#include "screen_model.h"

#include "platform/sjis_text.h"

namespace pivex::testing {
namespace {

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::string ScreenModel::row_utf8(int row) const { return platform::to_utf8(trim_right(picture_.row(row))); }

std::string ScreenModel::text_utf8(int row, int column, int width) const {
  return platform::to_utf8(picture_.text_at(row, column, width));
}

std::string ScreenModel::dump() const {
  std::string out;
  for (int r = 1; r <= platform::SCREEN_ROWS; ++r) {
    out += (r < 10 ? " " : "") + std::to_string(r) + "|" + row_utf8(r) + "\n";
  }
  return out;
}

}  // namespace pivex::testing
