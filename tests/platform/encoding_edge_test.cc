#include <gtest/gtest.h>

#include "platform/key_definitions.h"
#include "platform/screen_picture.h"
#include "platform/sjis_stream.h"
#include "platform/sjis_text.h"

namespace pivex::platform {
namespace {

TEST(SjisOutputEncoder, CharacterSplitAcrossWritesIsCarriedOver) {
  const std::string sjis = to_sjis("残り") + "\033[0m" + to_sjis("ｱ");
  for (std::size_t cut = 0; cut <= sjis.size(); ++cut) {
    SCOPED_TRACE(cut);
    SjisOutputEncoder e(true);
    std::string out = e.encode(sjis.substr(0, cut));
    out += e.encode(sjis.substr(cut));
    EXPECT_EQ(out, "残り\033[0mｱ");
    EXPECT_FALSE(e.holding());
  }
}

TEST(SjisOutputEncoder, TrailByteThatLooksLikeALeadIsNotHeld) {
  // 0x8E 0x9F: the trail byte is also a lead-byte value.
  const std::string sjis = "\x8E\x9F";
  SjisOutputEncoder e(true);
  EXPECT_EQ(e.encode(sjis), to_utf8(sjis));
  EXPECT_FALSE(e.holding());
}

TEST(SjisOutputEncoder, WidthOfDoubleByteCharacters) {
  SjisOutputEncoder e(true);
  struct Row { const char* utf8; bool wide; };
  for (const Row r : {Row{"山", true}, {"ア", true}, {"　", true}, {"Ａ", true}, {"－", true}, {"～", true},
                      {"○", false}, {"×", false}, {"α", false}, {"─", false}, {"①", false}}) {
    SCOPED_TRACE(r.utf8);
    const std::string sjis = to_sjis(r.utf8);
    ASSERT_EQ(sjis.size(), 2u);
    EXPECT_EQ(e.is_wide(static_cast<unsigned char>(sjis[0]), static_cast<unsigned char>(sjis[1])), r.wide);
  }
  SjisOutputEncoder raw(false);
  const std::string maru = to_sjis("○");
  EXPECT_TRUE(raw.is_wide(static_cast<unsigned char>(maru[0]), static_cast<unsigned char>(maru[1])));
}

TEST(SjisOutputEncoder, RawWhenTheTerminalIsShiftJis) {
  SjisOutputEncoder e(false);
  const std::string sjis = to_sjis("予選");
  EXPECT_EQ(e.encode(sjis.substr(0, 1)) + e.encode(sjis.substr(1)), sjis);
}

TEST(ScreenPicture, SequencesAndText) {
  ScreenPicture p;
  p.feed("\033[3;5H\033[46mab\033[0mc\033[2Dx\bY\033[K");
  EXPECT_EQ(p.text_at(3, 5, 5), "aY   ");
  EXPECT_EQ(p.cell(3, 5).attribute, 46);
  EXPECT_EQ(p.cell(3, 7).attribute, 0);
  EXPECT_EQ(p.cursor_column(), 7);
  p.feed("\033[>5h\033[>1h\a\033[4H");
  EXPECT_FALSE(p.cursor_visible());
  EXPECT_FALSE(p.function_key_line_shown());
  EXPECT_EQ(p.bells(), 1);
  EXPECT_EQ(p.cursor_row(), 4);
  EXPECT_EQ(p.cursor_column(), 1);
  p.feed("\033[3;1H\033[2K");
  EXPECT_EQ(p.row(3), std::string(80, ' '));
  p.feed("\033[");  // a sequence split across writes
  p.feed("5;2Hz");
  EXPECT_EQ(p.text_at(5, 2, 1), "z");
  p.feed("\033[2J");
  EXPECT_EQ(p.text_at(5, 2, 1), " ");
  EXPECT_EQ(p.cursor_row(), 1);
}

// A notice drawn aside (the message line while the operator is in a
// field) keeps the cursor where it was, in the console's form and in the
// terminal's (ESC 7 / ESC 8), which is what the program sends out.
TEST(ScreenPicture, CursorSavedAndRestoredInBothForms) {
  for (const auto& [save, restore] : {std::pair{"\033[s", "\033[u"}, std::pair{"\0337", "\0338"}}) {
    SCOPED_TRACE(save);
    ScreenPicture p;
    p.feed(std::string("\033[6;24H\033[46m") + save + "\033[22;1H\033[0mnotice" + restore + "1");
    EXPECT_EQ(p.text_at(22, 1, 6), "notice");
    EXPECT_EQ(p.text_at(6, 24, 1), "1");
    EXPECT_EQ(p.cell(6, 24).attribute, 46);
    EXPECT_EQ(p.cursor_row(), 6);
    EXPECT_EQ(p.cursor_column(), 25);
  }
}

TEST(ScreenPicture, LineFeedScrollsAtTheBottom) {
  ScreenPicture p;
  p.feed("top\033[25;1Hbottom\n");
  EXPECT_EQ(p.text_at(24, 1, 6), "bottom");
  EXPECT_EQ(p.text_at(1, 1, 3), "   ");
}

TEST(KeyDefinitionTable, BlocksByNumber) {
  KeyDefinitionTable t;
  struct Row { int number; std::size_t size; std::size_t offset; };
  for (const Row r : {Row{0, 386, 0}, {1, 16, 0}, {10, 16, 144}, {0x0B, 16, 160}, {0x15, 6, 320}, {0x1F, 6, 380}}) {
    SCOPED_TRACE(r.number);
    EXPECT_EQ(KeyDefinitionTable::block_size(r.number), r.size);
    std::uint8_t block[386];
    for (std::size_t i = 0; i < r.size; ++i) block[i] = static_cast<std::uint8_t>(i + 1);
    KeyDefinitionTable::Bytes before = t.bytes();
    t.write_definition(r.number, block);
    for (std::size_t i = 0; i < 386; ++i) {
      const bool inside = i >= r.offset && i < r.offset + r.size;
      ASSERT_EQ(t.bytes()[i], inside ? block[i - r.offset] : before[i]) << i;
    }
    std::uint8_t back[386] = {};
    t.read_definition(r.number, back);
    EXPECT_EQ(std::string(back, back + r.size), std::string(block, block + r.size));
    t.write_definition(0, KeyDefinitionTable::factory_definitions().data());
  }
  EXPECT_EQ(KeyDefinitionTable::block_size(0x20), 0u);
  const auto before = t.bytes();
  const std::uint8_t junk[16] = {1};
  t.write_definition(0x20, junk);
  EXPECT_EQ(t.bytes(), before);
}

TEST(KeyDefinitionTable, CodesAndLabels) {
  KeyDefinitionTable t;
  std::uint8_t f2[16] = {0xFE, 'A', 'B', 'C', 'D', 'E', 0x1B, 'r', 0};
  t.write_definition(2, f2);
  EXPECT_EQ(t.code_of(2), "\x1Br");
  EXPECT_EQ(t.label_of(2), "ABCDE");
  std::uint8_t f3[16] = {'x', 'y', 0};  // no label marker: the code is its own label
  t.write_definition(3, f3);
  EXPECT_EQ(t.code_of(3), "xy");
  EXPECT_EQ(t.label_of(3), "xy   ");
}

}  // namespace
}  // namespace pivex::platform
