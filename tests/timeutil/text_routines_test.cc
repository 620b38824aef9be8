/*
 * Tables of inputs and exact expected bytes pin down Shift-JIS text helpers that widen text to
 * double-byte characters, cut it at line ends or blanks, skip leading blanks and split it at
 * commas. Most expected text is a UTF-8 literal passed through to_sjis; raw escapes appear where
 * the byte values themselves matter. Positions and widths count bytes, so a full-width character
 * counts as two. The tests share no state.
 */
#include "timeutil/text_routines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sjis_text.h"

namespace pivex {
namespace {

using platform::to_sjis;

TEST(FullWidthNumber, DigitsAndOverflow) {
  struct Case {
    int n;
    const char* utf8;
  } cases[] = {{0, "０"}, {7, "７"}, {10, "１０"}, {42, "４２"}, {99, "９９"}, {100, "ｘｘ"}, {-1, "ｘｘ"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(full_width_number(c.n).str(), to_sjis(c.utf8));
  }
  // Checked as raw bytes so that the result does not rest on to_sjis alone: full-width "０" is
  // 0x824F, and seven further is 0x8256.
  EXPECT_EQ(full_width_number(7).str(), "\x82\x56");
}

// The width is a minimum in bytes, padded with ASCII spaces: "12:05" widens to 10 bytes, so width
// 12 adds two spaces and width 4 adds none. The literal "\x93\xFA" is split before "A" because "A"
// would otherwise be read as another hex digit.
TEST(ToFullWidth, ConvertsAndPads) {
  struct Case {
    const char* text;
    std::size_t width;
    std::string expected;
  } cases[] = {
      {"12:05", 12, to_sjis("１２：０５") + "  "},
      {"12:05", 4, to_sjis("１２：０５")},  // a longer result is not cut
      {"", 3, "   "},
      {"M21A", 0, to_sjis("Ｍ２１Ａ")},
      {"az -/", 0, "\x82\x81\x82\x9A\x81\x40\x81\x7C\x81\x5E"},
      {"\\~`", 0, "\x81\x8F\x81\x50\x81\x65"},
      {"!\"#$%&'()*+,.;<=>", 0, to_sjis("！”＃＄％＆’（）＊＋，．；＜＝＞")},
      {"?@[]^_{|}", 0, to_sjis("？＠［］＾＿｛｜｝")},
      // 18 characters at most; width above 36 counts as 36.
      {"ABCDEFGHIJKLMNOPQRST", 50, to_sjis("ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲ")},
      {"AB", 50, to_sjis("ＡＢ") + std::string(32, ' ')},
      // A double-byte character is kept; a control byte becomes "？".
      {"\x93\xFA" "A\x07", 0, to_sjis("日Ａ？")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const FullWidthText t = to_full_width(c.text, c.width);
    EXPECT_EQ(t.str(), c.expected);
    EXPECT_LE(t.size(), FULL_WIDTH_LIMIT);
  }
}

TEST(CutRoutines, LineEndAndBlank) {
  const std::string kanji_at = to_sjis("＠");  // 0x8197
  struct Case {
    std::string text;
    std::string line;
    std::string word;
  } cases[] = {
      {"@M21A,1,2 ! comment", "@M21A,1,2 ", "@M21A,1,2"},
      {"abc\r\n", "abc", "abc"},
      {"abc\ndef", "abc", "abc"},
      {"a\tb!", "a\tb", "a"},
      {"A" + to_sjis("　") + "B", "A" + to_sjis("　") + "B", "A"},
      // 0x81 0x81 0x40 is the character 0x8181 followed by "@", not a
      // full-width space starting at the second byte.
      {"\x81\x81\x40x y", "\x81\x81\x40x y", "\x81\x81\x40x"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string line = c.text;
    cut_line_end(line);
    EXPECT_EQ(line, c.line);
    std::string word = c.text;
    cut_at_blank(word);
    EXPECT_EQ(word, c.word);

    std::vector<char> buf(c.text.begin(), c.text.end());
    buf.push_back('\0');
    cut_line_end(buf.data());
    EXPECT_EQ(std::string(buf.data()), c.line);
    // The first cut works in place, so the buffer is refilled before the second. assign copies
    // only the characters, which is why the terminator is pushed again.
    buf.assign(c.text.begin(), c.text.end());
    buf.push_back('\0');
    cut_at_blank(buf.data());
    EXPECT_EQ(std::string(buf.data()), c.word);
  }
}

// Text made only of blanks gives its full length, and full-width, ASCII, full-width space gives 2
// + 1 + 2 = 5.
TEST(SkipBlanks, AsciiAndFullWidth) {
  const std::string fw = to_sjis("　");
  struct Case {
    std::string text;
    std::size_t position;
  } cases[] = {
      {"abc", 0}, {"  \t\r\nabc", 5}, {fw + " " + fw + "x", 5}, {"   ", 3}, {"", 0},
      {to_sjis("日"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(skip_blanks(c.text), c.position);
  }
}

TEST(NextField, SplitsAtCommas) {
  const std::string text = "a,,b";
  std::string field;
  std::size_t pos = next_field(text, field);
  EXPECT_EQ(field, "a");
  EXPECT_EQ(pos, 2u);
  // The return value counts from the start of the view passed in and includes the comma, so it is
  // added to pos: 2, then 3 after the empty field, then 4, the end of the text.
  pos += next_field(std::string_view(text).substr(pos), field);
  EXPECT_EQ(field, "");
  EXPECT_EQ(pos, 3u);
  pos += next_field(std::string_view(text).substr(pos), field);
  EXPECT_EQ(field, "b");
  EXPECT_EQ(pos, 4u);
}

TEST(NextField, KeepsBlanksAndWholeCharacters) {
  struct Case {
    std::string text;
    std::string field;
    std::size_t position;
  } cases[] = {
      {" a b ,x", " a b ", 6},
      {"\x81,x,y", "\x81,x", 4},  // a lead byte takes the "," after it as its trail
      {"abc", "abc", 3},
      {",", "", 1},
      {"", "", 0},
      {std::string("ab\0,c", 5), "ab", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The old content shows that an empty field really overwrites the string. In the NUL row the
    // count stops at 2, in front of the NUL.
    std::string field = "old";
    EXPECT_EQ(next_field(c.text, field), c.position);
    EXPECT_EQ(field, c.field);
  }
}

}  // namespace
}  // namespace pivex
