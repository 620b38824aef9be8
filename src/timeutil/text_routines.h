// Small Shift-JIS text routines shared by the importers and the input screens.
//
// Texts are Shift-JIS bytes; a double-byte character (lead byte 0x81..0x9F or
// 0xE0..0xFC, then a trail byte) is always handled as a whole, so a trail
// byte that happens to equal "," or "!" never acts as one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "timeutil/fixed_text.h"

namespace pivex {

/// Largest output of `to_full_width`: 18 characters of two bytes each.
inline constexpr std::size_t FULL_WIDTH_LIMIT = 36;

using FullWidthText = FixedText<FULL_WIDTH_LIMIT + 1>;
using FullWidthNumber = FixedText<8>;

/// 0..9: one full-width digit (０..９); 10..99: two full-width digits;
/// 100 and more (and negative values): "ｘｘ".
FullWidthNumber full_width_number(int n);

/// Each printable ASCII byte (0x20..0x7E) becomes its full-width Shift-JIS
/// character (digits ０.., letters Ａ.. ａ.., space 0x8140, signs as in
/// JIS X 0208); the result is filled with ASCII spaces up to `width` bytes
/// (a longer result is not cut). At most 18 characters (36 bytes) are
/// produced; a width above 36 counts as 36. A Shift-JIS double-byte character
/// in the input is already full-width and is copied unchanged; any other byte
/// (a control byte, a half-width katakana, a lead byte without its trail)
/// becomes the full-width "？".
FullWidthText to_full_width(std::string_view text, std::size_t width);

/// Ends the text at its first "!", line feed or carriage return ("!" starts
/// a comment in the import files).
void cut_line_end(std::string& text);
void cut_line_end(char* text);

/// Ends the text at its first blank: ASCII space, tab, line feed, carriage
/// return or the full-width space 0x8140.
void cut_at_blank(std::string& text);
void cut_at_blank(char* text);

/// Position of the first character that is neither ASCII white space
/// (space, \t \n \v \f \r) nor the full-width space 0x8140; text.size() when
/// there is none. Stops at a NUL byte.
std::size_t skip_blanks(std::string_view text);

/// Copies the characters up to the next "," (or the end) into `field` and
/// returns the position after that "," (or the end). Blanks stay in the
/// field; nothing is trimmed. A NUL byte ends the text.
std::size_t next_field(std::string_view text, std::string& field);

}  // namespace pivex
