// JIS codes of kanji mode to Unicode, through the Shift-JIS table.
#include "printout/jis_characters.h"

#include "platform/sjis_text.h"

namespace pivex::printout {

namespace {

constexpr bool in_jis_range(std::uint8_t b) { return b >= 0x21 && b <= 0x7E; }

// The standard JIS X 0208 to Shift-JIS rule.
std::string sjis_of(std::uint8_t j1, std::uint8_t j2) {
  const int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
  const int s2 = j2 + ((j1 & 1) != 0 ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
  return {static_cast<char>(s1), static_cast<char>(s2)};
}

}  // namespace

KanjiCharacter kanji_character(std::uint8_t j1, std::uint8_t j2) {
  KanjiCharacter out;
  if (!in_jis_range(j1) || !in_jis_range(j2)) return out;
  if (j1 == 0x29) {
    out.text = std::string(1, static_cast<char>(j2));
    out.half = true;
    return out;
  }
  std::string utf8 = platform::to_utf8(sjis_of(j1, j2));
  // The table gives U+FFFD for a code it does not hold.
  if (utf8.empty() || utf8.find("\xEF\xBF\xBD") != std::string::npos) return out;
  out.text = std::move(utf8);
  return out;
}

std::string ank_character(std::uint8_t byte) {
  if (byte >= 0x20 && byte <= 0x7E) return std::string(1, static_cast<char>(byte));
  if (byte >= 0xA1 && byte <= 0xDF) {
    // U+FF61.. in UTF-8: EF BD A1..BF, then EF BE 80..9F.
    const int cp = 0xFF61 + (byte - 0xA1);
    return {'\xEF', static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
  }
  return {};
}

}  // namespace pivex::printout
