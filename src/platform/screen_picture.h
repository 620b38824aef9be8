// An 80x25 picture of the screen, built from the bytes written to the console:
// text cells with their attribute, the cursor, the cursor's visibility and
// whether the function-key line is shown. It understands the escape sequences
// the screens use (cursor positioning, SGR, erase, cursor left, cursor save
// and restore, the PC-98 private sequences), backspace, CR, LF and the bell.
//
// The terminal keeps one to repaint the screen after a resize; the screen
// tests render captured output with it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pivex::platform {

inline constexpr int SCREEN_COLUMNS = 80;
inline constexpr int SCREEN_ROWS = 25;

struct ScreenCell {
  unsigned char byte = ' ';  // the Shift-JIS byte in this column
  int attribute = 0;         // the SGR parameter in force when it was written
};

class ScreenPicture {
 public:
  ScreenPicture() { clear(); }

  /// Applies written bytes; a sequence split across calls is completed by
  /// the next call.
  void feed(std::string_view bytes);

  void clear();

  /// Row 1..25 as Shift-JIS bytes, 80 columns, trailing blanks kept.
  std::string row(int row) const;
  /// Columns [column, column + width) of a row.
  std::string text_at(int row, int column, int width) const;
  const ScreenCell& cell(int row, int column) const;

  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  int attribute() const { return attribute_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool function_key_line_shown() const { return function_key_line_shown_; }
  int bells() const { return bells_; }

 private:
  void put(unsigned char byte);
  void apply_sequence();
  // The cursor and the attribute kept, and brought back.
  void save_cursor();
  void restore_cursor();
  void line_feed();

  std::array<std::array<ScreenCell, SCREEN_COLUMNS>, SCREEN_ROWS> cells_{};
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  int attribute_ = 0;
  bool cursor_visible_ = true;
  bool function_key_line_shown_ = true;
  int bells_ = 0;
  int saved_row_ = 1;       // ESC [ s and ESC [ u
  int saved_column_ = 1;
  int saved_attribute_ = 0;
  std::string sequence_;  // an escape sequence being collected
};

}  // namespace pivex::platform
