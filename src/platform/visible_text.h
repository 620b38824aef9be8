// The one rule for bytes that come from data (names, readings, clubs,
// prefectures, class names, lines of input files, file paths, the system's
// error texts) on their way to the operator's terminal: every control byte
// (below 0x20, and 0x7F) is shown as ".", so that data can never move the
// cursor, clear the screen, retitle the window or ring the bell. No
// Shift-JIS trail byte lies in those ranges, so characters stay whole.
// The program's own escape sequences never pass through here.
#pragma once

#include <string>
#include <string_view>

namespace pivex::platform {

/// True for a byte that `visible_text` replaces.
constexpr bool is_control_byte(unsigned char b) { return b < 0x20 || b == 0x7F; }

/// `text` with each control byte replaced by ".".
std::string visible_text(std::string_view text);

/// Appends `text` to `out` as `visible_text` gives it.
void append_visible(std::string& out, std::string_view text);

}  // namespace pivex::platform
