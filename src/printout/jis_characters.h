// The characters of the printers' two-byte (kanji) mode.
#pragma once

#include <cstdint>
#include <string>

namespace pivex::printout {

/// A character of kanji mode, as UTF-8.
struct KanjiCharacter {
  std::string text;   // empty: the code names no character
  bool half = false;  // a half-width character of the two-byte set
};

/// The character of the JIS X 0208 code j1 j2 (both 0x21..0x7E). Row 9
/// (j1 = 0x29) holds the printers' half-width copies of the ASCII
/// characters: 29 30 is a half-width "0".
KanjiCharacter kanji_character(std::uint8_t j1, std::uint8_t j2);

/// The character of a one-byte code in one-byte mode: ASCII 0x20..0x7E and
/// the half-width katakana 0xA1..0xDF; empty for any other byte.
std::string ank_character(std::uint8_t byte);

}  // namespace pivex::printout
