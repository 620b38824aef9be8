/*
 * Turns numbers into text for editing and the edited text back into a number, leaving range checks
 * to the caller.
 */
#include "editors/number_field.h"

#include "console/console.h"

namespace pivex {

long read_typed_number(std::string_view text) {
  std::size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || (text[p] >= 0x09 && text[p] <= 0x0D))) ++p;
  bool negative = false;
  // The sign is kept so that a typed -1 comes back as -1 and can be refused.
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
  }
  long value = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
    // Once the limit is reached, further digits are passed over without changing the value.
    if (value < TYPED_NUMBER_LIMIT) value = value * 10 + (text[p] - '0');
  }
  if (value > TYPED_NUMBER_LIMIT) value = TYPED_NUMBER_LIMIT;
  return negative ? -value : value;
}

std::string unsigned_text(std::uint32_t value) { return std::to_string(value); }

KeyCode edit_unsigned_at(Console& console, int row, int column, std::uint32_t value, int width,
                         long& typed) {
  std::string text = unsigned_text(value);
  const KeyCode key = console.edit_text_at(row, column, text, width);
  typed = read_typed_number(text);
  return key;
}

}  // namespace pivex
