// The screen as the operator sees it, rendered from captured console bytes:
// 80x25 cells of text and attribute. Rows come as Shift-JIS (what the program
// wrote) or UTF-8 (easy to compare with a literal in a test).
//
//   ScreenModel s(t.output());
//   EXPECT_EQ(s.text_utf8(22, 13, 14), "　エラー　：　");
//   EXPECT_EQ(s.attribute(22, 13), 45);
#pragma once

#include <string>
#include <string_view>

#include "platform/screen_picture.h"

namespace pivex::testing {

class ScreenModel {
 public:
  ScreenModel() = default;
  explicit ScreenModel(std::string_view bytes) { picture_.feed(bytes); }
  void feed(std::string_view bytes) { picture_.feed(bytes); }

  /// Row 1..25, all 80 columns.
  std::string row(int row) const { return picture_.row(row); }
  /// Row without trailing blanks, as UTF-8.
  std::string row_utf8(int row) const;
  /// Columns [column, column + width) as Shift-JIS / UTF-8.
  std::string text(int row, int column, int width) const { return picture_.text_at(row, column, width); }
  std::string text_utf8(int row, int column, int width) const;
  int attribute(int row, int column) const { return picture_.cell(row, column).attribute; }

  /// The attribute the next text would be written in.
  int current_attribute() const { return picture_.attribute(); }
  int cursor_row() const { return picture_.cursor_row(); }
  int cursor_column() const { return picture_.cursor_column(); }
  bool cursor_visible() const { return picture_.cursor_visible(); }
  bool function_key_line_shown() const { return picture_.function_key_line_shown(); }
  int bells() const { return picture_.bells(); }

  /// The whole screen, rows without trailing blanks, as UTF-8 lines (for
  /// failure messages).
  std::string dump() const;

  const platform::ScreenPicture& picture() const { return picture_; }

 private:
  platform::ScreenPicture picture_;
};

}  // namespace pivex::testing
