// The editing rules of the single-line field editor, without a screen: the
// field's bytes, the cursor and the insert mode, and what one key does to
// them. `Console::edit_field` feeds it the keys it reads and draws what each
// step says; the model itself reads and writes nothing.
//
// The field is `width` columns of Shift-JIS text, one column per byte (a
// double-byte character takes two). The cursor is always on the first byte of
// a character or on the terminator. The screen is kept in step by writing
// characters, blanks and backspaces only, from the cursor; only Ctrl-K blanks
// with the console's field blanking.
//
//   FieldEditModel field(buffer, width);
//   for (;;) {
//     const FieldStep step = field.press(read_key());
//     if (step.ends) return step.key;
//     ... draw step.bell and step.draw ...
//   }
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "core/key_codes.h"

namespace pivex {

/// Longest field the editor takes (columns); buffers hold width + 1 bytes.
inline constexpr int FIELD_WIDTH_LIMIT = 80;

/// What the screen needs after one key, drawn from the cursor in this order.
struct FieldDraw {
  int left_first = 0;     // backspaces before anything is written
  std::string_view text;  // bytes of the field written next (valid until the next key)
  int blanks = 0;         // blanks written behind them
  int left_after = 0;     // backspaces at the end
  int cleared = 0;        // columns blanked from the cursor by the field blanking; the cursor stays
};

/// The outcome of one key.
struct FieldStep {
  bool ends = false;    // the key ends the editing; nothing is drawn
  KeyCode key = 0;      // the key the editor returns when it ends
  bool bell = false;    // the key is refused: only the bell sounds
  FieldDraw draw;
};

class FieldEditModel {
 public:
  /// Takes the width + 1 bytes of `bytes` (a NUL-terminated text and what
  /// lies behind it); a text longer than the width is cut to it, without
  /// keeping half of a double-byte character. The cursor starts on the first
  /// column in overwrite mode. REQUIRES: 0 <= width <= FIELD_WIDTH_LIMIT.
  FieldEditModel(const char* bytes, int width);

  /// Applies one key.
  FieldStep press(KeyCode key);

  /// The text (up to the terminator).
  std::string_view text() const;
  /// The cursor: columns from the start of the field.
  int cursor() const { return cursor_; }
  bool inserting() const { return insert_; }
  int width() const { return width_; }

  /// Writes the width + 1 bytes back: the text, its terminator and the bytes
  /// behind it as they were taken or as the editing left them.
  void copy_to(char* bytes) const;

 private:
  FieldStep type_single(char ch);
  FieldStep type_double(char lead, char trail);
  FieldStep move_right();
  FieldStep move_left(bool then_delete);
  FieldStep delete_at_cursor(int left_first);
  FieldStep delete_to_end();

  std::size_t at() const { return static_cast<std::size_t>(cursor_); }
  std::size_t rest_size(std::size_t from) const;
  std::string_view bytes(std::size_t from, std::size_t n) const { return {bytes_.data() + from, n}; }

  std::array<char, FIELD_WIDTH_LIMIT + 2> bytes_{};
  int width_;
  int cursor_ = 0;
  bool insert_ = false;
};

/// True when `position` is the second byte of a double-byte character of
/// the NUL-terminated text at `start`.
bool splits_double_byte(const char* start, std::size_t position);

}  // namespace pivex
