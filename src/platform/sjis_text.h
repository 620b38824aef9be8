// Conversion between UTF-8 and Shift-JIS (code page 932).
//
// Inside the system every text is Shift-JIS. The fixed Japanese texts are
// written in UTF-8 in the source and turned into Shift-JIS once, through
// `to_sjis`, usually into a function-local constant:
//
//   static const std::string kAsk = platform::to_sjis("戻りますか  ");
//
// The terminal edge and the interchange exports convert back with `to_utf8`.
#pragma once

#include <string>
#include <string_view>

namespace pivex::platform {

/// UTF-8 to Shift-JIS. A character without a Shift-JIS form becomes "?".
std::string to_sjis(std::string_view utf8);

/// Shift-JIS to UTF-8. A byte sequence that is not valid Shift-JIS becomes
/// U+FFFD for each offending byte.
std::string to_utf8(std::string_view sjis);

/// True when `b` is a Shift-JIS lead byte (0x81..0x9F, 0xE0..0xFC).
constexpr bool is_sjis_lead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

/// True when `b` can follow a lead byte (0x40..0x7E, 0x80..0xFC).
constexpr bool is_sjis_trail(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

/// Cuts `text` to at most `max_bytes` bytes without splitting a double-byte
/// character: a lead byte that would lose its trail byte is dropped as well.
std::string_view cut_at_char_boundary(std::string_view text, std::size_t max_bytes);

/// The one upper-casing of the system: the ASCII letters of the Shift-JIS
/// `text` in upper case, in place. Double-byte characters are stepped over
/// whole, so a trail byte in a..z stays as it is. Class names, class
/// selectors, option keys and device words all go through it, so they agree.
void to_upper_ascii(std::string& text);

}  // namespace pivex::platform
