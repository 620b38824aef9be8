// The small text pieces shared by the result lists, each of a fixed byte
// width (a full-width character is two bytes).
#pragma once

#include <cstdint>
#include <string>

#include "store/event.h"

namespace pivex {

/// 5 bytes: the place of a stage result ("     " still out or not placed,
/// " 参　" reference result beyond the placing, "?" first when not fixed).
std::string place_text(const StageResult& result, std::uint16_t time_limit);
/// 8 bytes: " 未処理 ", "  欠席  ", "  失格  ", "  棄権  ", "  Ｐ nn ",
/// " 規定外 " or the elapsed time.
std::string result_text(const StageResult& result, std::uint16_t time_limit);
/// 8 bytes: " DNS    ", " DNF    ", " DNQ    ", " Pnn    ", "--:--:--" or the
/// finish time (clock time with the event's base hour).
std::string status_text(const StageResult& result, std::uint16_t base_hour);
/// 3 bytes: blanks for age 0, else the age right-aligned.
std::string age_text(std::uint8_t age);
/// The header of a class in the result lists: two or three lines separated by
/// '\n' (name in full width with the time of the latest finish, the prize
/// places when there are any, the time limit). At most 95 bytes.
std::string class_result_header(const Event& event, int class_index);

}  // namespace pivex
