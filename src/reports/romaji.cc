// Table-driven transliteration of hiragana readings.
//
// State while walking the reading: a pending kana P (written when the next
// character shows it does not start a contracted sound) and a doubling flag D
// set by a small っ, which doubles the first letter of the next syllable.
#include "reports/romaji.h"

#include <array>
#include <cstdint>
#include <optional>

#include "platform/sjis_text.h"

namespace pivex {
namespace {

constexpr unsigned char kHiraganaLead = 0x82;
constexpr unsigned char kHiraganaFirst = 0x9F;  // ぁ
constexpr unsigned char kHiraganaLast = 0xF1;   // ん
constexpr unsigned char kSmallTsu = 0xC1;       // っ
constexpr unsigned char kSmallYa = 0xE1;        // ゃ
constexpr unsigned char kSmallYu = 0xE3;        // ゅ
constexpr unsigned char kSmallYo = 0xE5;        // ょ

// Romaji of every hiragana from ぁ (0x829F) to ん (0x82F1), by trail byte.
constexpr std::array<const char*, kHiraganaLast - kHiraganaFirst + 1> kRomajiTable = {
    "A",   "A",  "I",  "I",  "U",  "U",  "E",  "E",  "O",  "O",   // ぁあぃいぅうぇえぉお
    "KA",  "GA", "KI", "GI", "KU", "GU", "KE", "GE", "KO", "GO",  // かがきぎくぐけげこご
    "SA",  "ZA", "SHI", "JI", "SU", "ZU", "SE", "ZE", "SO", "ZO", // さざしじすずせぜそぞ
    "TA",  "DA", "CHI", "DI", "TSU", "TSU", "DU", "TE", "DE", "TO", "DO",  // ただちぢっつづてでとど
    "NA",  "NI", "NU", "NE", "NO",                                // なにぬねの
    "HA",  "BA", "PA", "HI", "BI", "PI", "FU", "BU", "PU",        // はばぱひびぴふぶぷ
    "HE",  "BE", "PE", "HO", "BO", "PO",                          // へべぺほぼぽ
    "MA",  "MI", "MU", "ME", "MO",                                // まみむめも
    "YA",  "YA", "YU", "YU", "YO", "YO",                          // ゃやゅゆょよ
    "RA",  "RI", "RU", "RE", "RO",                                // らりるれろ
    "",    "WA", "WI", "WE", "WO", "N",                           // ゎわゐゑをん
};

// The text that replaces a kana before a small ゃ, ゅ or ょ; null for none.
const char* yoon_prefix(unsigned char trail) {
  switch (trail) {
    case 0xAB: return "KY";  // き
    case 0xAC: return "GY";  // ぎ
    case 0xB5: return "SY";  // し
    case 0xB6: return "J";   // じ
    case 0xBF: return "CH";  // ち
    case 0xC0: return "DY";  // ぢ
    case 0xC9: return "NY";  // に
    case 0xD0: return "HY";  // ひ
    case 0xD1: return "BY";  // び
    case 0xD2: return "PY";  // ぴ
    case 0xDD: return "MY";  // み
    case 0xE8: return "RY";  // り
    default: return nullptr;
  }
}

const char* table_text(unsigned char trail) { return kRomajiTable[trail - kHiraganaFirst]; }

class RomajiWriter {
 public:
  void put(std::string_view text) { out_.append(text); }
  void put(char c) { out_.push_back(c); }

  void flush() {
    if (!pending_) return;
    const char* text = table_text(*pending_);
    if (doubling_ && text[0] != '\0') put(text[0]);
    put(text);
    doubling_ = false;
    pending_.reset();
  }

  void small_tsu() {
    flush();
    doubling_ = true;
  }

  void small_y(char vowel) {
    const char* prefix = pending_ ? yoon_prefix(*pending_) : nullptr;
    if (prefix != nullptr) {
      if (doubling_) {
        put(prefix[0]);
        doubling_ = false;
      }
      put(prefix);
    } else {
      if (pending_) put(table_text(*pending_));
      put('Y');
    }
    put(vowel);
    pending_.reset();
  }

  void kana(unsigned char trail) {
    flush();
    pending_ = trail;
  }

  void other_byte() {
    flush();
    doubling_ = false;
  }

  std::string finish() {
    flush();
    return std::move(out_);
  }

 private:
  std::string out_;
  std::optional<unsigned char> pending_;
  bool doubling_ = false;
};

}  // namespace

std::string reading_to_romaji(std::string_view reading) {
  RomajiWriter w;
  std::size_t i = 0;
  while (i < reading.size() && reading[i] != '\0') {
    const auto b = static_cast<unsigned char>(reading[i]);
    const bool has_next = i + 1 < reading.size() && reading[i + 1] != '\0';
    const auto next = has_next ? static_cast<unsigned char>(reading[i + 1]) : 0;
    if (b == kHiraganaLead && has_next) {
      if (next >= kHiraganaFirst && next <= kHiraganaLast) {
        if (next == kSmallTsu) {
          w.small_tsu();
        } else if (next == kSmallYa) {
          w.small_y('A');
        } else if (next == kSmallYu) {
          w.small_y('U');
        } else if (next == kSmallYo) {
          w.small_y('O');
        } else {
          w.kana(next);
        }
      } else {
        // Full-width digits and Latin letters.
        w.flush();
        w.put(reading.substr(i, 2));
      }
      i += 2;
      continue;
    }
    w.other_byte();
    if (b == 0x81 && next == 0x40) {  // full-width space
      w.put("  ");
      i += 2;
    } else if (platform::is_sjis_lead(b) && has_next) {
      // Katakana, kanji and signs are copied whole, so that their trail byte
      // is never taken for the start of a hiragana.
      w.put(reading.substr(i, 2));
      i += 2;
    } else {
      w.put(static_cast<char>(b));
      i += 1;
    }
  }
  std::string out = w.finish();
  return std::string(platform::cut_at_char_boundary(out, ROMAJI_BUFFER_SIZE - 1));
}

}  // namespace pivex
