// The fixed escape sequences of the machine's console, by name. The console
// (console/console.h) writes them through its operations; the plain start-up
// lines, written before the console exists, take the message attribute from
// here. The terminal (terminal.h) translates the PC-98 private ones.
#pragma once

#include <string_view>

namespace pivex::platform {

inline constexpr std::string_view SEQ_CLEAR_SCREEN = "\033[2J";
inline constexpr std::string_view SEQ_ERASE_TO_LINE_END = "\033[K";
inline constexpr std::string_view SEQ_ERASE_LINE = "\033[2K";
inline constexpr std::string_view SEQ_BELL = "\a";

// Attributes: the normal one and the one of messages (magenta field).
inline constexpr std::string_view SEQ_ATTRIBUTE_NORMAL = "\033[0m";
inline constexpr std::string_view SEQ_ATTRIBUTE_MESSAGE = "\033[45m";

// PC-98 private modes: the function-key line on row 25, the cursor, and the
// 25-line mode that a screen reset switches off.
inline constexpr std::string_view SEQ_HIDE_FUNCTION_KEY_LINE = "\033[>1h";
inline constexpr std::string_view SEQ_SHOW_FUNCTION_KEY_LINE = "\033[>1l";
inline constexpr std::string_view SEQ_HIDE_CURSOR = "\033[>5h";
inline constexpr std::string_view SEQ_SHOW_CURSOR = "\033[>5l";
inline constexpr std::string_view SEQ_LINE_MODE_OFF = "\033[>3l";

}  // namespace pivex::platform
