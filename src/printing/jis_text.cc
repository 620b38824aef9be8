// Shift-JIS to JIS X 0208 for the kanji mode of the printers.
#include "platform/sjis_text.h"
#include "printing/printer.h"

namespace pivex {

namespace {

// The standard Shift-JIS to JIS X 0208 rule, in 8-bit arithmetic.
void append_jis_pair(std::string& dest, unsigned char c1, unsigned char c2) {
  unsigned j1;
  unsigned j2;
  if (c2 > 0x9E) {
    j1 = c1 <= 0x9F ? (c1 - 0x70u) * 2 : (c1 - 0xB0u) * 2;
    j2 = c2 - 0x7Eu;
  } else {
    j1 = c1 <= 0x9F ? (c1 - 0x71u) * 2 + 1 : (c1 - 0xB1u) * 2 + 1;
    j2 = c2 < 0x80 ? c2 - 0x1Fu : c2 - 0x20u;
  }
  dest.push_back(static_cast<char>(j1 & 0xFF));
  dest.push_back(static_cast<char>(j2 & 0xFF));
}

}  // namespace

std::size_t sjis_to_printer_text(std::string& dest, std::string_view text, int kanji_state,
                                 const PrinterSettings& settings) {
  int state = kanji_state;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0) break;  // the text ends at a NUL, as a record field does
    if (platform::is_sjis_lead(c)) {
      const auto c2 = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      if (c2 == 0) break;  // a lead byte without its trail byte is not a character
      if (state == KANJI_OFF) {
        dest += settings.kanji_on_code;
        state = KANJI_ON;
      }
      append_jis_pair(dest, c, c2);
      ++i;
    } else {
      if (state == KANJI_ON) {
        dest += settings.kanji_off_code;
        state = KANJI_OFF;
      }
      dest.push_back(static_cast<char>(c));
    }
  }
  if (state != kanji_state) {
    dest += kanji_state == KANJI_ON ? settings.kanji_on_code : settings.kanji_off_code;
  }
  return dest.size();
}

std::size_t sjis_to_jis(std::string& dest, std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    append_jis_pair(dest, static_cast<unsigned char>(text[i]),
                    static_cast<unsigned char>(text[i + 1]));
  }
  return dest.size();
}

}  // namespace pivex
