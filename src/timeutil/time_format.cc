/*
 * Typed times become 16-bit second counts and are turned back into display text. Reading goes from
 * text to clock parts, then to seconds relative to the base hour, and finally through a
 * storable-range check. Display runs the other way, with a table giving each form its pattern and
 * its substitute texts. Nothing is kept between calls; the base hour must be the same in both
 * directions to get the same clock time back.
 */
#include "timeutil/time_format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace pivex {
namespace {

bool at_end(std::string_view text, std::size_t i) { return i >= text.size() || text[i] == '\0'; }

bool is_digit_at(std::string_view text, std::size_t i) {
  return !at_end(text, i) && text[i] >= '0' && text[i] <= '9';
}

void skip_spaces(std::string_view text, std::size_t& i) {
  while (!at_end(text, i) && text[i] == ' ') ++i;
}

// Reads the decimal number at `i` and moves past its digits. Very long digit
// runs saturate instead of wrapping, so they still fail the range checks.
std::int16_t read_number(std::string_view text, std::size_t& i) {
  // Capping at 10000 in each round keeps n * 10 + 9 well within int, and the result fits the
  // 16-bit return type.
  int n = 0;
  while (is_digit_at(text, i)) {
    n = std::min(n * 10 + (text[i] - '0'), 10000);
    ++i;
  }
  return static_cast<std::int16_t>(n);
}

// After a part: skip the one separator character and the spaces behind it;
// true when another part follows.
bool next_part(std::string_view text, std::size_t& i) {
  // The caller must have ruled out the end of the text. The separator is skipped unseen, so "9:30"
  // and "9.30" read alike, and "9:" ends after the hour.
  ++i;
  skip_spaces(text, i);
  return is_digit_at(text, i);
}

struct Form {
  const char* format;
  const char* blank;
  const char* overflow;  // shown for 0x8000..0xEFFF, which has no clock form
  // Must agree with the number of conversions in `format`, because it decides how many arguments
  // are passed.
  bool with_seconds;
};

// The index is the public form number, so the order of the rows matters.
constexpr Form kForms[TIME_FORM_COUNT] = {
    {"%2d:%2d:%2d", "        ", "**:**:**", true},
    {"%2d:%02d:%02d", "--:--:--", "**:**:**", true},
    {"%1d:%02d:%02d", "-:--:--", "*:**:**", true},
    {"%1d:%02d", "-:--", "*:**", false},
    {"%2d:%02d", "  :  ", "**:**", false},
    {"%d,%02d,%02d", ",,", ",,", true},
    {"%d,%02d", ",", ",", false},
};

TimeText make_text(const char* s) {
  TimeText t;
  for (; *s; ++s) t.push(*s);
  return t;
}

}  // namespace

StatusCode parse_time(std::string_view text, ClockTime& out) {
  out = ClockTime{};
  std::size_t i = 0;
  skip_spaces(text, i);
  if (at_end(text, i)) return E_NO_TIME;
  if (!is_digit_at(text, i)) return E_BAD_TIME;

  out.hour = read_number(text, i);
  if (out.hour > 24 || out.hour < 0) return E_BAD_TIME;
  if (at_end(text, i) || !next_part(text, i)) return ST_OK;

  out.minute = read_number(text, i);
  if (out.minute >= 60) return E_BAD_TIME;
  if (at_end(text, i) || !next_part(text, i)) return ST_OK;

  out.second = read_number(text, i);
  if (out.second >= 60) return E_BAD_TIME;
  return ST_OK;
}

TimeValue clock_to_time(const ClockTime& clock, int base_hour) {
  // The sum is signed and wide, so a time before the base hour is simply negative until the mask
  // wraps it: 8:59:00 with base 9 is -60, stored as 0xFFC4.
  const std::int64_t seconds =
      ((static_cast<std::int64_t>(clock.hour) - base_hour) * 60 + clock.minute) * 60 + clock.second;
  return static_cast<TimeValue>(static_cast<std::uint64_t>(seconds) & 0xFFFF);
}

StatusCode time_to_clock(TimeValue value, ClockTime& out, int base_hour) {
  // Tested before any write, which is what leaves `out` unchanged on failure.
  if (value > TIME_SHOWABLE_MAX) return E_TIME_RANGE;
  out.second = static_cast<std::int16_t>(value % 60);
  out.minute = static_cast<std::int16_t>((value / 60) % 60);
  // Example: 5025 with base 9 gives 10:23:45. The hour is not wrapped at 24.
  out.hour = static_cast<std::int16_t>(base_hour + value / 3600);
  return ST_OK;
}

TimeText format_time(TimeValue value, int base_hour, int form) {
  const Form& f = kForms[(form >= 0 && form < TIME_FORM_COUNT) ? form : 0];
  // Must precede the conversion: 0 would otherwise show as the base hour, and a mark would show
  // the overflow text.
  if (value == 0 || is_mark(value)) return make_text(f.blank);
  ClockTime clock;
  if (time_to_clock(value, clock, base_hour) != ST_OK) return make_text(f.overflow);

  TimeText t;
  const int n = f.with_seconds
                    ? std::snprintf(t.data, sizeof t.data, f.format, clock.hour, clock.minute, clock.second)
                    : std::snprintf(t.data, sizeof t.data, f.format, clock.hour, clock.minute);
  // snprintf returns the length it wanted to write, or a negative value on error, so the length is
  // limited to what the buffer holds.
  t.length = n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof t.data - 1);
  t.data[t.length] = '\0';
  return t;
}

StatusCode read_clock_time(std::string_view text, int base_hour, TimeValue& out) {
  ClockTime clock;
  if (const StatusCode st = parse_time(text, clock); st != ST_OK) return st;
  const TimeValue value = clock_to_time(clock, base_hour);
  // With base 9, "9:00" gives 0 and "8:59" gives 0xFFC4; both are refused, and `out` keeps its old
  // value.
  if (!is_storable_clock_time(value)) return E_BAD_TIME;
  out = value;
  return ST_OK;
}

}  // namespace pivex
