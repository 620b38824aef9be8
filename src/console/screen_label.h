// The building blocks of screen layouts: positioned texts and field tables.
#pragma once

#include <cstdint>
#include <string_view>

namespace pivex {

/// One positioned text of a layout. Column first, as stored; the sequences
/// take the row first. A label only ever drawn with `draw_plain_label` leaves
/// `attribute` at 0. The text is Shift-JIS; a value label's text is set just
/// before it is drawn.
struct ScreenLabel {
  std::int16_t column = 0;    // 1-based
  std::int16_t row = 0;       // 1-based
  std::string_view text;
  std::int16_t attribute = 0; // SGR parameter used by `draw_label`
};

/// One row of the field table of a form. A field table starts with a row
/// that is all zero and ends with a row whose id is 0.
struct FieldDescriptor {
  std::int16_t id = 0;
  std::int16_t caption_column = 0;
  std::int16_t caption_row = 0;
  std::string_view caption;
  std::int16_t width = 0;
  std::int16_t field_column = 0;
  std::int16_t field_row = 0;
};

// Attributes (SGR parameters) of the fixed screen elements.
inline constexpr int ATTR_NORMAL = 0;
inline constexpr int ATTR_RED = 31;
inline constexpr int ATTR_GREEN = 32;
inline constexpr int ATTR_CYAN = 36;
inline constexpr int ATTR_RED_FIELD = 41;
inline constexpr int ATTR_GREEN_FIELD = 42;
inline constexpr int ATTR_MAGENTA_FIELD = 45;
inline constexpr int ATTR_CYAN_FIELD = 46;

// Fixed rows of the screen.
inline constexpr int ROW_TITLE = 1;
inline constexpr int ROW_SUBMENU_TITLE = 2;
inline constexpr int ROW_QUESTION = 20;
inline constexpr int ROW_MESSAGE = 22;
inline constexpr int COLUMN_MESSAGE = 13;
inline constexpr int ROW_STATUS_CAPTIONS = 23;
inline constexpr int ROW_STATUS_VALUES = 24;
inline constexpr int ROW_FUNCTION_KEYS = 25;

}  // namespace pivex
