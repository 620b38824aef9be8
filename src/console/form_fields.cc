// The entry-code field and the clock-time field.
#include "console/form_fields.h"

#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "console/console.h"
#include "store/event.h"
#include "store/event_store.h"
#include "timeutil/time_format.h"

namespace pivex {

namespace {

bool is_skipped_blank(char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// The typed text as a signed 32-bit decimal number: blanks skipped, an
// optional sign, digits up to the first other character; no digits give 0.
std::int32_t parse_code(const char* text) {
  while (is_skipped_blank(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  std::uint32_t v = 0;
  while (*text >= '0' && *text <= '9') v = v * 10u + static_cast<std::uint32_t>(*text++ - '0');
  if (negative) v = 0u - v;
  return static_cast<std::int32_t>(v);
}

}  // namespace

StatusCode edit_entry_code(Context& ctx, std::uint16_t& entry_number, int& stage, int width) {
  Console& con = *ctx.console;
  if (entry_number == 0) stage = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(entry_number) * 10 + stage);
  const KeyCode k = con.edit_field(text, width < 31 ? width : 31);
  if (k != KEY_CR && k != KEY_DOWN) return k;

  const std::int32_t v = parse_code(text);
  const std::int32_t number = v / 10;
  if (v == 0) {
    entry_number = 0;
    stage = 0;
    return 0;
  }
  // An entry number is a 16-bit word: a larger code names no entry (it must
  // never wrap round onto another runner's number).
  if (number < 0 || number > 0xFFFF) {
    entry_number = 0;
    stage = 0;
    return E_NO_SUCH_CODE;
  }
  entry_number = static_cast<std::uint16_t>(number);
  stage = v % 10;
  if (stage != STAGE_PRE && stage != STAGE_FINAL) {
    stage = 0;
    return E_NO_SUCH_CODE;
  }
  return find_entry(*ctx.event, *ctx.run_data, entry_number) == ST_FOUND ? 0 : E_NO_SUCH_CODE;
}

StatusCode edit_clock_time(Context& ctx, const FieldDescriptor& field, TimeValue& time,
                           std::uint16_t base_hour) {
  Console& con = *ctx.console;
  char text[16] = {};
  const TimeText shown = format_time(time, base_hour, 0);
  std::memcpy(text, shown.c_str(), shown.size() < sizeof text ? shown.size() : sizeof text - 1);
  con.show_cursor();
  const int width = field.width < 15 ? field.width : 15;
  const KeyCode k = con.edit_text_at(field.field_row, field.field_column, text, width);
  if (k != KEY_CR && k != KEY_DOWN) return k;

  TimeValue typed = 0;
  if (const StatusCode r = read_clock_time(text, base_hour, typed); r != 0) return r;
  time = typed;
  con.show_text_field(field.field_row, field.field_column, format_time(time, base_hour, 0).view(),
                      field.width);
  return 0;
}

}  // namespace pivex
