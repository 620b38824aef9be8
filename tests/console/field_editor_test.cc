/*
 * Drives the console's field editor with scripted keys and checks what is left in the caller's
 * buffer, on the emulated screen and in the raw output. A test scripts its keys first, then makes
 * one blocking edit call, which reads keys until one of them ends the editing and is returned.
 * Text is given in UTF-8 but edited as Shift-JIS, where one byte takes one column, so widths,
 * cursor offsets and byte positions are the same numbers. The later tests cover flushing,
 * type-ahead and the number editor, which adds a conversion to and from text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "console/console.h"
#include "platform/sjis_text.h"
#include "support/console_double.h"

namespace pivex {
namespace {

using platform::to_sjis;
using platform::to_utf8;

constexpr int kRow = 5;
// Differs from the row, so that swapped coordinates would show up in the cursor checks.
constexpr int kColumn = 10;

struct EditCase {
  const char* name;
  const char* start;   // UTF-8
  // Columns, which equal Shift-JIS bytes; the terminator is not counted.
  int width;
  const char* keys;    // key script
  const char* text;    // UTF-8, the buffer afterwards
  // A double-byte character counts as two, and the value stays below the width even when the field
  // is full.
  int cursor;          // p: columns from the field start when editing ended
  int bells;
  // Not necessarily the key pressed: Ctrl-E comes back as KEY_UP, and HOME at the start as
  // KEY_SHIFT_HOME_CLR.
  KeyCode returned;
};

// The cursor starts at offset 0 in overwrite mode. With width 3, typing 1234 puts 1 and 2 in
// columns 0 and 1, then 3 in column 2, where the cursor has to stay, so 4 replaces 3 and the
// result is 124 with the cursor at 2. A double-byte character typed at column 2 of that field
// would need columns 2 and 3, so it rings and changes nothing.
const EditCase kEditCases[] = {
    {"long text is cut to the width", "12345", 3, "<cr>", "123", 0, 0, KEY_CR},
    {"cut before a split double-byte character", "aあい", 2, "<cr>", "a", 0, 0, KEY_CR},
    {"overwrite fills the field, cursor stays on the last", "", 3, "123<cr>", "123", 2, 0, KEY_CR},
    {"typing on the last column overwrites it", "", 3, "1234<cr>", "124", 2, 0, KEY_CR},
    {"insert into a full field rings", "123", 3, "<ins>9<cr>", "123", 0, 1, KEY_CR},
    {"insert in the middle", "ac", 5, "<right><ins>b<cr>", "abc", 2, 0, KEY_CR},
    {"insert a double-byte character in the middle", "ac", 6, "<right><ins>あ<cr>", "aあc", 3, 0, KEY_CR},
    {"double-byte at width-1 rings in overwrite", "", 3, "12あ<cr>", "12", 2, 1, KEY_CR},
    {"double-byte at width-1 rings in insert", "", 3, "<ins>12あ<cr>", "12", 2, 1, KEY_CR},
    {"single over double-byte leaves a blank", "あい", 6, "x<cr>", "x い", 1, 0, KEY_CR},
    {"double-byte over single and half a double-byte", "aい", 6, "う<cr>", "う ", 2, 0, KEY_CR},
    {"double-byte overwriting to the last column", "あい", 4, "うえ<cr>", "うえ", 2, 0, KEY_CR},
    {"overwrite behind the text extends it", "ab", 5, "<right><right>c<cr>", "abc", 3, 0, KEY_CR},
    {"half-width katakana is one column", "", 4, "ｱｲ<cr>", "ｱｲ", 2, 0, KEY_CR},
    {"BS at the start rings and deletes nothing", "abc", 5, "<bs><cr>", "abc", 0, 1, KEY_CR},
    {"BS behind a double-byte character removes it", "あb", 6, "<right><bs><cr>", "b", 0, 0, KEY_CR},
    {"BS removes the character left of the cursor", "abc", 5, "<right><right><bs><cr>", "ac", 1, 0, KEY_CR},
    {"left over a double-byte character", "aあ", 6, "<right><right><left><cr>", "aあ", 1, 0, KEY_CR},
    {"Ctrl-S and Ctrl-D move like the arrows", "abc", 5, "<c-d><c-d><c-s><cr>", "abc", 1, 0, KEY_CR},
    {"left at the start rings", "abc", 5, "<left><cr>", "abc", 0, 1, KEY_CR},
    {"right at the end of the text rings", "ab", 5, "<right><right><right><cr>", "ab", 2, 1, KEY_CR},
    {"right stops at the last column", "abc", 3, "<right><right><right><cr>", "abc", 2, 1, KEY_CR},
    {"right onto a double-byte at the field end rings", "aあ", 3, "<right><right><cr>", "aあ", 1, 1, KEY_CR},
    {"DEL removes a double-byte character", "aあb", 8, "<right><del><cr>", "ab", 1, 0, KEY_CR},
    {"Ctrl-G deletes like DEL", "abc", 8, "<c-g><cr>", "bc", 0, 0, KEY_CR},
    {"DEL at the terminator does nothing", "ab", 8, "<right><right><del><cr>", "ab", 2, 0, KEY_CR},
    {"Ctrl-K deletes to the end", "abcdef", 8, "<right><right><c-k><cr>", "ab", 2, 0, KEY_CR},
    {"HOME elsewhere moves to the start", "abc", 5, "<right><right><home><cr>", "abc", 0, 0, KEY_CR},
    {"HOME at the start ends, even after a change", "abc", 5, "x<left><home>", "xbc", 0, 0,
     KEY_SHIFT_HOME_CLR},
    {"SHIFT+HOME at the start ends the same way", "abc", 5, "<shome>", "abc", 0, 0, KEY_SHIFT_HOME_CLR},
    {"Ctrl-E returns up", "ab", 5, "<c-e>", "ab", 0, 0, KEY_UP},
    {"Ctrl-X returns down", "ab", 5, "<c-x>", "ab", 0, 0, KEY_DOWN},
    {"arrows up and down end", "ab", 5, "<right><down>", "ab", 1, 0, KEY_DOWN},
    {"ESC, TAB, HELP and F-keys end", "ab", 5, "<f3>", "ab", 0, 0, KEY_F3},
    {"TAB ends", "ab", 5, "<tab>", "ab", 0, 0, KEY_TAB},
    {"HELP ends", "ab", 5, "<help>", "ab", 0, 0, KEY_HELP},
    {"ESC ends", "ab", 5, "z<esc>", "zb", 1, 0, KEY_ESC},
    {"unusable keys ring and change nothing", "ab", 5, "<bad><x7f><c-a><x80><cr>", "ab", 0, 4, KEY_CR},
    {"insert toggles back to overwrite", "ab", 5, "<ins><ins>x<cr>", "xb", 1, 0, KEY_CR},
};

TEST(FieldEditor, KeysChangeTextCursorAndScreen) {
  for (const auto& c : kEditCases) {
    SCOPED_TRACE(c.name);
    testing::TestConsole t;
    t.keys(c.keys);
    // Sized by the limit and not by the case's width, because some start texts are longer than
    // their field. The zero fill supplies the terminator that the memcpy below leaves out.
    char buffer[FIELD_WIDTH_LIMIT + 2] = {};
    const std::string start = to_sjis(c.start);
    std::memcpy(buffer, start.data(), start.size());
    const KeyCode k = t.console.edit_text_at(kRow, kColumn, buffer, c.width);
    EXPECT_EQ(k, c.returned);
    // Reads up to the first zero byte, so bytes left behind the terminator are not compared.
    EXPECT_EQ(to_utf8(buffer), c.text);
    const auto s = t.screen();
    EXPECT_EQ(s.cursor_row(), kRow);
    EXPECT_EQ(s.cursor_column() - kColumn, c.cursor);
    EXPECT_EQ(s.bells(), c.bells);
    // The screen shows exactly the text, the rest of the field blank.
    std::string field = buffer;
    // Padding the Shift-JIS bytes with blanks gives one byte per column, so a remnant of deleted
    // text still on the screen fails the comparison.
    field.resize(static_cast<std::size_t>(c.width), ' ');
    EXPECT_EQ(s.text(kRow, kColumn, c.width), field) << s.dump();
    // Fails if an earlier key ended the editing and left the rest of the script unread.
    EXPECT_TRUE(t.io.all_keys_used());
  }
}

// Four keys mean four reads, hence at least four flushes; equal sizes show that nothing written is
// still waiting when the editor returns.
TEST(FieldEditor, EveryEditingKeyIsFlushedBeforeTheNextRead) {
  testing::TestConsole t;
  t.keys("ab<left><cr>");
  char buffer[8] = {};
  t.console.edit_text_at(1, 1, buffer, 5);
  EXPECT_EQ(t.io.flushed_size(), t.output().size());
  EXPECT_GE(t.io.flush_count(), 4);
}

// The digits are typed before the editing starts. An editor that dropped waiting input would see
// only the CR and leave the buffer empty.
TEST(FieldEditor, TypeAheadIsKept) {
  testing::TestConsole t;
  t.io.type_ahead("12");
  t.keys("<cr>");
  char buffer[8] = {};
  EXPECT_EQ(t.console.edit_text_at(1, 1, buffer, 5), KEY_CR);
  EXPECT_STREQ(buffer, "12");
}

// In Shift-JIS the text is four bytes: a at 0, the double-byte character at 1 and 2, b at 3. Only
// position 2 falls between two halves; position 4 is the terminator.
TEST(FieldEditor, SplitsDoubleByte) {
  const std::string text = to_sjis("aあb");
  struct Row { std::size_t position; bool splits; };
  for (const Row r : {Row{0, false}, Row{1, false}, Row{2, true}, Row{3, false}, Row{4, false}}) {
    SCOPED_TRACE(r.position);
    EXPECT_EQ(Console::splits_double_byte(text.c_str(), r.position), r.splits);
  }
}

struct NumberCase {
  std::int16_t start;
  const char* keys;
  std::int16_t stored;
  KeyCode returned;
};

// Ctrl-K at the start clears the old number before typing. Conversion skips a leading blank,
// accepts a sign, stops at the first non-digit and gives 0 for an empty field. 70000 does not fit
// 16 bits and is stored as 70000 - 65536 = 4464. ESC stores the value just as CR does.
TEST(FieldEditor, EditNumberStoresTheTypedValue) {
  const NumberCase cases[] = {
      {0, "<c-k>12a<cr>", 12, KEY_CR},       {345, "<c-k><cr>", 0, KEY_CR},
      {0, "<c-k>-0005<cr>", -5, KEY_CR},     {0, "<c-k>70000<cr>", 4464, KEY_CR},
      {0, "<c-k> +42<esc>", 42, KEY_ESC},    {-12, "<cr>", -12, KEY_CR},
      {5, "<c-k>7<up>", 7, KEY_UP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    testing::TestConsole t;
    t.keys(c.keys);
    std::int16_t value = c.start;
    EXPECT_EQ(t.console.edit_number_at(3, 20, value, 6), c.returned);
    EXPECT_EQ(value, c.stored);
  }
}

// One CR is scripted for each edit. Searching backwards from position 0 can match only at the very
// start of the output, so the number editor must move the cursor with no reset in between, while
// the text editor must reset first.
TEST(FieldEditor, EditNumberKeepsTheAttributeAndEditTextResetsIt) {
  testing::TestConsole t;
  t.keys("<cr><cr>");
  std::int16_t value = 7;
  t.console.set_attribute(46);
  t.console.edit_number_at(3, 20, value, 4);
  EXPECT_EQ(t.output().rfind("\033[46m\033[3;20H", 0), 0u);
  // Without this the second check would still look at the start of the first edit's output.
  t.clear_output();
  std::string text = "ab";
  t.console.edit_text_at(4, 2, text, 4);
  EXPECT_EQ(t.output().rfind("\033[0m\033[4;2H", 0), 0u);
  EXPECT_EQ(text, "ab");
}

}  // namespace
}  // namespace pivex
