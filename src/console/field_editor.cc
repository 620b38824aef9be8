// The single-line field editor on the screen: the rules are the model's
// (field_edit_model.h); this draws its steps and flushes after every key. The
// field's bytes go out as text (a control byte in them shows as "."), the
// backspaces as the console's own control bytes.
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "platform/sjis_text.h"

namespace pivex {

bool Console::splits_double_byte(const char* start, std::size_t position) {
  return pivex::splits_double_byte(start, position);
}

void Console::backspaces(int count) {
  if (count > 0) write_control(std::string(static_cast<std::size_t>(count), '\b'));
}

void Console::draw_field_step(const FieldStep& step) {
  if (step.bell) bell();
  const FieldDraw& d = step.draw;
  backspaces(d.left_first);
  if (!d.text.empty()) write(d.text);
  if (d.blanks > 0) write(std::string(static_cast<std::size_t>(d.blanks), ' '));
  backspaces(d.left_after);
  if (d.cleared > 0) blank_field(d.cleared);
}

KeyCode Console::edit_field(char* buffer, int width) {
  blank_field(width);
  FieldEditModel field(buffer, width);
  field.copy_to(buffer);
  const std::string_view shown = field.text();
  if (!shown.empty()) {
    write(shown);
    cursor_left(static_cast<int>(shown.size()));
  }
  for (;;) {
    const FieldStep step = field.press(read_key());
    field.copy_to(buffer);
    if (step.ends) return step.key;
    draw_field_step(step);
    flush();
  }
}

KeyCode Console::edit_text_at(int row, int column, char* buffer, int width) {
  set_attribute(0);
  move_to(row, column);
  return edit_field(buffer, width);
}

KeyCode Console::edit_text_at(int row, int column, std::string& text, int width) {
  if (width > FIELD_WIDTH_LIMIT) width = FIELD_WIDTH_LIMIT;
  if (width < 0) width = 0;
  char buffer[FIELD_WIDTH_LIMIT + 2] = {};
  const std::string_view start = platform::cut_at_char_boundary(text, static_cast<std::size_t>(width));
  std::memcpy(buffer, start.data(), start.size());
  const KeyCode key = edit_text_at(row, column, buffer, width);
  text.assign(buffer);
  return key;
}

KeyCode Console::edit_number_at(int row, int column, std::int16_t& value, int width) {
  if (width > 31) width = 31;
  move_to(row, column);
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  const KeyCode key = edit_field(text, width);
  const char* s = text;
  while (*s == ' ' || (*s >= 0x09 && *s <= 0x0D)) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  unsigned result = 0;
  while (*s >= '0' && *s <= '9') result = (result * 10 + static_cast<unsigned>(*s++ - '0')) & 0xFFFF;
  if (negative) result = (0x10000 - result) & 0xFFFF;
  value = static_cast<std::int16_t>(static_cast<std::uint16_t>(result));
  return key;
}

}  // namespace pivex
