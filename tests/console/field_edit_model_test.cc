#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/field_edit_model.h"
#include "platform/sjis_text.h"

namespace pivex {
namespace {

using platform::to_sjis;
using platform::to_utf8;

// A Shift-JIS character of the UTF-8 text as the key that types it.
KeyCode key_of(const char* utf8) {
  const std::string s = to_sjis(utf8);
  if (s.size() == 1) return static_cast<unsigned char>(s[0]);
  return static_cast<KeyCode>(static_cast<unsigned char>(s[0]) << 8 | static_cast<unsigned char>(s[1]));
}

FieldEditModel model_of(const char* utf8, int width) {
  char bytes[FIELD_WIDTH_LIMIT + 2] = {};
  const std::string s = to_sjis(utf8);
  std::memcpy(bytes, s.data(), s.size());
  return FieldEditModel(bytes, width);
}

// One key on a field whose cursor was first moved `rights` characters right
// (and insert mode switched on when `insert`): the new text and cursor, the
// bell, and what the screen is told to draw.
struct StepCase {
  const char* name;
  const char* start;  // UTF-8
  int width;
  int rights;
  bool insert;
  KeyCode key;
  const char* text;   // UTF-8, afterwards
  int cursor;
  bool bell;
  FieldDraw draw;     // `text` in UTF-8
};

const StepCase kSteps[] = {
    {"overwrite writes the character", "ab", 5, 0, false, 'x', "xb", 1, false, {0, "x", 0, 0, 0}},
    {"overwrite on the last column steps back", "abc", 3, 2, false, 'x', "abx", 2, false, {0, "x", 0, 1, 0}},
    {"single over double-byte blanks its second half", "あい", 6, 0, false, 'x', "x い", 1, false,
     {0, "x ", 0, 1, 0}},
    {"insert redraws the rest and returns", "ab", 5, 0, true, 'x', "xab", 1, false, {0, "xab", 0, 2, 0}},
    {"insert into a full field rings", "abc", 3, 0, true, 'x', "abc", 0, true, {}},
    {"double-byte overwrite redraws a blank behind it", "aい", 6, 0, false, key_of("う"), "う ", 2, false,
     {0, "う ", 0, 1, 0}},
    {"double-byte on the last two columns steps back over it", "ab", 4, 2, false, key_of("う"), "abう", 2,
     false, {0, "う", 0, 2, 0}},
    {"double-byte that does not fit rings", "ab", 3, 2, false, key_of("う"), "ab", 2, true, {}},
    {"right writes the character passed", "あb", 6, 0, false, KEY_RIGHT, "あb", 2, false, {0, "あ", 0, 0, 0}},
    {"left over a double-byte character moves two columns", "あb", 6, 1, false, KEY_LEFT, "あb", 0, false,
     {2, "", 0, 0, 0}},
    {"BS moves left and deletes there", "abc", 5, 2, false, KEY_BS, "ac", 1, false, {1, "c", 1, 2, 0}},
    {"DEL closes the gap and blanks the freed columns", "aあb", 8, 1, false, KEY_DEL, "ab", 1, false,
     {0, "b", 2, 3, 0}},
    {"DEL on the terminator draws nothing", "ab", 8, 2, false, KEY_DEL, "ab", 2, false, {}},
    {"Ctrl-K clears with the field blanking", "abcdef", 8, 2, false, KEY_CTRL_K, "ab", 2, false,
     {0, "", 0, 0, 4}},
    {"HOME away from the start goes back", "abc", 5, 2, false, KEY_HOME_CLR, "abc", 0, false, {2, "", 0, 0, 0}},
    {"INS draws nothing", "ab", 5, 0, false, KEY_INS, "ab", 0, false, {}},
    {"an unusable key rings", "ab", 5, 0, false, 0x7F, "ab", 0, true, {}},
};

TEST(FieldEditModel, OneKeyChangesTextCursorAndDraw) {
  for (const StepCase& c : kSteps) {
    SCOPED_TRACE(c.name);
    FieldEditModel field = model_of(c.start, c.width);
    if (c.insert) field.press(KEY_INS);
    for (int i = 0; i < c.rights; ++i) ASSERT_FALSE(field.press(KEY_RIGHT).bell);
    const FieldStep step = field.press(c.key);
    EXPECT_FALSE(step.ends);
    EXPECT_EQ(to_utf8(std::string(field.text())), c.text);
    EXPECT_EQ(field.cursor(), c.cursor);
    EXPECT_EQ(step.bell, c.bell);
    EXPECT_EQ(step.draw.left_first, c.draw.left_first);
    EXPECT_EQ(to_utf8(std::string(step.draw.text)), std::string(c.draw.text));
    EXPECT_EQ(step.draw.blanks, c.draw.blanks);
    EXPECT_EQ(step.draw.left_after, c.draw.left_after);
    EXPECT_EQ(step.draw.cleared, c.draw.cleared);
  }
}

TEST(FieldEditModel, EndingKeysChangeNothing) {
  struct Row { KeyCode key; int rights; KeyCode returned; };
  const Row rows[] = {
      {KEY_CR, 1, KEY_CR},       {KEY_ESC, 1, KEY_ESC},        {KEY_TAB, 0, KEY_TAB},
      {KEY_HELP, 0, KEY_HELP},   {KEY_CTRL_E, 1, KEY_UP},      {KEY_CTRL_X, 1, KEY_DOWN},
      {KEY_F10, 0, KEY_F10},     {0x17F, 0, 0x17F},            {KEY_HOME_CLR, 0, KEY_SHIFT_HOME_CLR},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    FieldEditModel field = model_of("ab", 5);
    for (int i = 0; i < r.rights; ++i) field.press(KEY_RIGHT);
    const FieldStep step = field.press(r.key);
    EXPECT_TRUE(step.ends);
    EXPECT_EQ(step.key, r.returned);
    EXPECT_EQ(field.text(), "ab");
    EXPECT_EQ(field.cursor(), r.rights);
  }
}

TEST(FieldEditModel, BytesBehindTheTextStayAsTheyWere) {
  // A record field: the text, its terminator, then bytes of an older text.
  char bytes[12] = {'a', 'b', 'c', '\0', 'x', 'y', 'z', '\0', 'q', 'q', 'q', '\0'};
  FieldEditModel field(bytes, 10);
  field.press(KEY_DEL);  // "bc": the text and its terminator move left
  char out[12];
  std::memset(out, '#', sizeof out);
  field.copy_to(out);
  EXPECT_EQ(std::string(out, 11), std::string("bc\0\0xyz\0qqq", 11));
  EXPECT_EQ(out[11], '#');  // width + 1 bytes are written, no more

  field.press(KEY_CTRL_K);  // the rest of the text becomes zero bytes
  field.copy_to(out);
  EXPECT_EQ(std::string(out, 11), std::string("\0\0\0\0xyz\0qqq", 11));
}

TEST(FieldEditModel, LongTextIsCutWithoutHalfACharacter) {
  struct Row { const char* start; int width; const char* text; };
  for (const Row r : {Row{"12345", 3, "123"}, Row{"aあい", 2, "a"}, Row{"aあい", 3, "aあ"}, Row{"abc", 3, "abc"}}) {
    SCOPED_TRACE(r.start);
    EXPECT_EQ(to_utf8(std::string(model_of(r.start, r.width).text())), r.text);
  }
}

// The screen line as the console's drawing leaves it: one byte per column,
// backspaces move left, the field blanking blanks without moving.
struct Line {
  std::string cells;
  int cursor = 0;

  void draw(const FieldDraw& d) {
    cursor -= d.left_first;
    for (char c : d.text) put(c);
    for (int i = 0; i < d.blanks; ++i) put(' ');
    cursor -= d.left_after;
    for (int i = 0; i < d.cleared; ++i) cells[static_cast<std::size_t>(cursor + i)] = ' ';
  }
  void put(char c) { cells[static_cast<std::size_t>(cursor++)] = c; }
};

TEST(FieldEditModel, DrawingKeepsTheScreenInStepWithTheText) {
  // Random keys over random fields: after every key the line shows exactly
  // the text, blank behind it, with the cursor where the model has it.
  const std::vector<KeyCode> keys = {'a', 'b', key_of("ｱ"), key_of("あ"), key_of("い"), KEY_INS,
                                     KEY_DEL, KEY_BS, KEY_LEFT, KEY_RIGHT, KEY_CTRL_K, KEY_CTRL_G,
                                     KEY_HOME_CLR, 0x7F};
  std::mt19937 random(15);
  for (int round = 0; round < 400; ++round) {
    const int width = 1 + static_cast<int>(random() % 12);
    FieldEditModel field = model_of("", width);
    Line line{std::string(static_cast<std::size_t>(width) + 2, ' ')};
    std::string pressed;
    for (int n = 0; n < 40; ++n) {
      const KeyCode key = keys[random() % keys.size()];
      if (key == KEY_HOME_CLR && field.cursor() == 0) continue;  // it would end the editing
      pressed += std::to_string(key) + " ";
      const FieldStep step = field.press(key);
      ASSERT_FALSE(step.ends);
      line.draw(step.draw);
      std::string expected(field.text());
      ASSERT_LE(expected.size(), static_cast<std::size_t>(width)) << pressed;
      expected.resize(static_cast<std::size_t>(width), ' ');
      ASSERT_EQ(line.cells.substr(0, static_cast<std::size_t>(width)), expected) << "width " << width << ": "
                                                                                  << pressed;
      ASSERT_EQ(line.cursor, field.cursor()) << pressed;
      ASSERT_LT(field.cursor(), width) << pressed;
      ASSERT_FALSE(splits_double_byte(field.text().data(), static_cast<std::size_t>(field.cursor())));
    }
  }
}

}  // namespace
}  // namespace pivex
