#include "reports/romaji.h"

#include <gtest/gtest.h>

#include "platform/sjis_text.h"

namespace pivex {
namespace {

TEST(ReadingToRomaji, ConvertsReadings) {
  struct Case {
    const char* reading;  // UTF-8
    const char* romaji;   // UTF-8 (kept characters) / ASCII
  };
  const Case cases[] = {
      {"きょうこ", "KYOUKO"},
      {"しょうへい", "SYOUHEI"},
      {"じゅん", "JUN"},
      {"ちゃ", "CHA"},
      {"りょう", "RYOU"},
      {"はっとり", "HATTORI"},
      {"まっちゃ", "MACCHA"},
      {"ざっし", "ZASSHI"},
      {"やまだ　たろう", "YAMADA  TAROU"},
      {"かんい", "KANI"},
      {"しんぶん", "SHINBUN"},
      {"ゃ", "YA"},
      {"てゃ", "TEYA"},
      {"かっ", "KA"},
      {"ゎ", "" },
      {"ゐゑをぢづ", "WIWEWODIDU"},
      {"ぁぃぅぇぉ", "AIUEO"},
      {"カタカナ漢字ー", "カタカナ漢字ー"},
      {"ｱｲ", "ｱｲ"},
      {"abc 12", "abc 12"},
      {"１２ＡＢ", "１２ＡＢ"},
      {"っか", "KKA"},
      {"っ　か", "  KA"},
      {"いっきょう", "IKKYOU"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    EXPECT_EQ(platform::to_utf8(reading_to_romaji(platform::to_sjis(c.reading))), c.romaji);
  }
}

TEST(ReadingToRomaji, DoubleByteCharactersAreCopiedWhole) {
  // A kanji whose trail byte is 0x82, followed by a kanji with lead byte 0x9F:
  // the pair 82 9F in between is not the hiragana ぁ.
  const std::string kanji = "\x88\x82\x9F\x40";
  EXPECT_EQ(reading_to_romaji(kanji), kanji);
  EXPECT_EQ(reading_to_romaji(kanji + platform::to_sjis("か")), kanji + "KA");
}

TEST(ReadingToRomaji, IsCutAtACharacterBoundaryToFitItsBuffer) {
  // Sixty bytes of kanji are copied as they are, but only 48 bytes of them fit
  // the 50-byte buffer without splitting the character at bytes 48 and 49.
  std::string kanji;
  for (int i = 0; i < 30; ++i) kanji += "\x88\xA0";
  std::string out = reading_to_romaji(kanji);
  EXPECT_EQ(out, kanji.substr(0, 48));
  // A single-byte text is cut at 49 bytes.
  EXPECT_EQ(reading_to_romaji(std::string(60, 'a')), std::string(49, 'a'));
}

}  // namespace
}  // namespace pivex
