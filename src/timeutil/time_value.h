// TimeValue: 16-bit unsigned seconds. Clock times count from the event's base
// hour, durations are plain seconds. Values from TIME_MARK_MIN up are marks
// that stand for a missing time or for an outcome that replaces a time; plain
// unsigned comparison sorts every mark after every real time.
#pragma once

#include <cstdint>

namespace pivex {

using TimeValue = std::uint16_t;

inline constexpr TimeValue TIME_MARK_MIN = 0xF000;
inline constexpr TimeValue MARK_DNQ = 0xF100;          // 失格
inline constexpr TimeValue MARK_PENALTY = 0xF110;      // + penalty count
inline constexpr TimeValue MARK_DNF = 0xF182;          // 棄権
inline constexpr TimeValue MARK_DNS = 0xF183;          // 欠席
inline constexpr TimeValue MARK_FINAL_OPEN = 0xF1FE;   // final start not yet determined
inline constexpr TimeValue MARK_VOID = 0xF8FE;         // no result possible (no start time)
inline constexpr TimeValue MARK_NONE = 0xF8FF;         // no time

constexpr bool is_mark(TimeValue v) { return v >= TIME_MARK_MIN; }

/// A clock time or duration split into its parts (signed, as typed).
struct ClockTime {
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t second = 0;
};

}  // namespace pivex
