// Parsing, conversion and display of times.
//
// A TimeValue (timeutil/time_value.h) is a count of seconds: for a clock time
// the seconds after the event's base hour, for a duration plain seconds
// (converted with base hour 0). Only 0..0x7FFF can be turned back into hours,
// minutes and seconds; 0 and the marks from TIME_MARK_MIN up show as the
// blank text of a display form.
#pragma once

#include <string_view>

#include "core/status_codes.h"
#include "timeutil/fixed_text.h"
#include "timeutil/time_value.h"

namespace pivex {

/// The seven display forms of `format_time`.
///   0 "%2d:%2d:%2d"   blank: eight spaces
///   1 "%2d:%02d:%02d" blank: "--:--:--"
///   2 "%1d:%02d:%02d" blank: "-:--:--"
///   3 "%1d:%02d"      blank: "-:--"      (hours and minutes only)
///   4 "%2d:%02d"      blank: "  :  "     (hours and minutes only)
///   5 "%d,%02d,%02d"  blank: ",,"        (comma-separated fields)
///   6 "%d,%02d"       blank: ","         (comma-separated fields)
inline constexpr int TIME_FORM_COUNT = 7;

/// The largest TimeValue that every display form can show as a clock time
/// (9:06:07 after the base hour).
inline constexpr TimeValue TIME_SHOWABLE_MAX = 0x7FFF;

using TimeText = FixedText<24>;

/// Reads a typed time "h[:m[:s]]" (any one character separates the parts,
/// spaces may follow it). `out` is set to 0:0:0 first and each part is stored
/// as soon as it is read, also when it then fails its range check.
/// Returns 0, E_NO_TIME (empty or all blank) or E_BAD_TIME (not a digit where
/// the hour must start, hour above 24, minute or second 60 or more).
/// The text ends at its end or at a NUL byte.
StatusCode parse_time(std::string_view text, ClockTime& out);

/// ((hour - base) * 60 + minute) * 60 + second in 16-bit arithmetic modulo
/// 65536. A time before the base hour wraps to a large value.
TimeValue clock_to_time(const ClockTime& clock, int base_hour);

/// Splits `value` into hour (base + value div 3600), minute and second.
/// A value of 0x8000 and above gives E_TIME_RANGE and leaves `out` unchanged.
StatusCode time_to_clock(TimeValue value, ClockTime& out, int base_hour);

/// The display text of `value` in `form` (0..6; any other form counts as 0).
/// 0 and marks give the form's blank text. A value from 0x8000 to 0xEFFF,
/// which has no clock form, gives asterisks in the shape of the blank text
/// in forms 0 to 4 ("**:**:**", "*:**:**", "*:**", "**:**") and the blank
/// text in the comma forms 5 and 6, so that an exported line stays readable
/// by a program.
TimeText format_time(TimeValue value, int base_hour, int form);

/// True when a clock time may be stored: after the base hour (not 0) and
/// below 0x8000, so that every display form can show it. Starts and finishes
/// outside this range are refused where they are typed (E_BAD_TIME) or
/// imported.
constexpr bool is_storable_clock_time(TimeValue value) {
  return value > 0 && value <= TIME_SHOWABLE_MAX;
}

/// `parse_time` then `clock_to_time`, and the storable-range check: the one
/// way screens and importers turn a typed clock time into a TimeValue.
/// Returns 0, E_NO_TIME, or E_BAD_TIME (malformed, or not storable).
/// `out` is written only on success.
StatusCode read_clock_time(std::string_view text, int base_hour, TimeValue& out);

}  // namespace pivex
