#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/sjis_text.h"
#include "support/console_double.h"

namespace pivex {
namespace {

using namespace std::string_literals;

struct ReaderCase {
  const char* name;
  std::vector<std::string> presses;  // machine bytes, one string per key press
  std::vector<KeyCode> codes;        // what read_key returns, in order
};

TEST(KeyReader, DecodesTheMachineByteStream) {
  const ReaderCase cases[] = {
      {"ESC alone", {"\x1B"}, {KEY_ESC}},
      {"ESC a is HELP", {"\x1B" "a"}, {KEY_HELP}},
      {"ESC i is up", {"\x1B" "i"}, {KEY_UP}},
      {"ESC q is F1", {"\x1B" "q"}, {KEY_F1}},
      {"ESC z is F10", {"\x1B" "z"}, {KEY_F10}},
      {"ESC A is unusable, both bytes gone", {"\x1B" "A", "x"}, {KEY_INVALID, 'x'}},
      {"ESC 1 is unusable", {"\x1B" "1"}, {KEY_INVALID}},
      {"ESC j and ESC p are unusable", {"\x1B" "j", "\x1B" "p"}, {KEY_INVALID, KEY_INVALID}},
      {"two ESC at once are unusable", {"\x1B\x1B"}, {KEY_INVALID}},
      {"ESC then a later key are two keys", {"\x1B", "a"}, {KEY_ESC, 'a'}},
      {"double-byte character", {"\x82\xA0"}, {0x82A0}},
      {"0xE0 is a lead byte, not a scan code", {"\xE0\x48"}, {0xE048}},
      {"lead byte without its trail", {"\x82", "a"}, {KEY_INVALID, 'a'}},
      {"lead byte with a non-trail byte drops both", {"\x82\x20", "b"}, {KEY_INVALID, 'b'}},
      {"half-width katakana", {"\xB1"}, {0xB1}},
      {"two plain bytes at once stay two keys", {"ab"}, {'a', 'b'}},
      {"CR and control codes as they are", {"\r", "\x05", "\x18", "\x13", "\x04", "\x07", "\x0B"},
       {0x0D, 0x05, 0x18, 0x13, 0x04, 0x07, 0x0B}},
      {"AT Home and End", {"\x00\x47"s, "\x00\x4F"s}, {KEY_SHIFT_HOME_CLR, KEY_HELP}},
      {"AT arrows, Insert, Delete", {"\x00\x48"s, "\x00\x50"s, "\x00\x4B"s, "\x00\x4D"s, "\x00\x52"s, "\x00\x53"s},
       {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_INS, KEY_DEL}},
      {"AT function keys", {"\x00\x3B"s, "\x00\x44"s}, {KEY_F1, KEY_F10}},
      {"AT keys without meaning", {"\x00\x49"s, "\x00\x51"s, "\x00\x45"s, "\x00\x46"s, "\x00\x4A"s, "\x00\x4C"s,
                                   "\x00\x4E"s},
       {KEY_INVALID, KEY_INVALID, KEY_INVALID, KEY_INVALID, KEY_INVALID, KEY_INVALID, KEY_INVALID}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestConsole t;
    for (const auto& p : c.presses) t.io.press_bytes(p);
    for (KeyCode expected : c.codes) EXPECT_EQ(t.console.read_key(), expected);
    EXPECT_TRUE(t.io.all_keys_used());
  }
}

TEST(KeyReader, PollReturnsNoneWithoutWaiting) {
  testing::TestConsole t;
  t.keys("x");  // typed later: not there when polled
  EXPECT_EQ(t.console.poll_key(), KEY_NONE);
  EXPECT_EQ(t.io.presses_left(), 1u);
  t.keys("<poll><esc>");
  EXPECT_EQ(t.console.read_key(), 'x');
  EXPECT_EQ(t.console.poll_key(), KEY_ESC);
}

TEST(KeyReader, FreshReadIgnoresTypeAheadAndPlainReadKeepsIt) {
  testing::TestConsole t;
  t.io.type_ahead("ab");
  t.keys("c");
  EXPECT_EQ(t.console.read_key_fresh(), 'c');
  t.io.type_ahead("d");
  t.keys("e");
  EXPECT_EQ(t.console.read_key(), 'd');
}

TEST(KeyReader, OutputIsFlushedBeforeWaiting) {
  testing::TestConsole t;
  t.keys("x");
  t.console.write("drawn");
  EXPECT_EQ(t.io.flushed_size(), 0u);
  t.console.read_key();
  EXPECT_EQ(t.io.flushed_size(), 5u);
}

// Held flushes leave a screen drawn in one go in the stream until the next
// key is awaited; then it goes out whole, and flushes work again.
TEST(KeyReader, HeldFlushesGoOutAtTheNextKey) {
  testing::TestConsole t;
  t.console.hold_flushes_until_key();
  t.console.write("abc");
  t.console.blank_at(3, 4, 5);
  t.console.flush();
  EXPECT_EQ(t.io.flush_count(), 0);
  EXPECT_EQ(t.io.flushed_size(), 0u);
  t.keys("x");
  EXPECT_EQ(t.console.read_key(), 'x');
  EXPECT_EQ(t.io.flush_count(), 1);
  EXPECT_EQ(t.io.flushed_size(), t.output().size());
  t.console.blank_at(3, 4, 5);  // no longer held
  EXPECT_EQ(t.io.flush_count(), 2);
  EXPECT_EQ(t.io.flushed_size(), t.output().size());
}

// The idle task runs at each wait for a key, once the drawn screen is
// visible, and never when the console only polls.
TEST(KeyReader, IdleTaskRunsAtEachWaitAfterTheFlush) {
  testing::TestConsole t;
  std::vector<std::size_t> visible_at_task;
  t.console.set_idle_task([&] { visible_at_task.push_back(t.io.flushed_size()); });
  t.console.write("drawn");
  t.keys("ab");
  EXPECT_EQ(t.console.read_key(), 'a');
  EXPECT_EQ(t.console.read_key_fresh(), 'b');
  t.keys("c");  // typed later: not there when polled
  EXPECT_EQ(t.console.poll_key(), KEY_NONE);
  EXPECT_EQ(visible_at_task, (std::vector<std::size_t>{5, 5}));
  t.console.set_idle_task(nullptr);
  EXPECT_EQ(t.console.read_key(), 'c');
  EXPECT_EQ(visible_at_task.size(), 2u);
}

// The quiet task runs at a wait only when no key comes within the quiet
// time: a key already typed (or one that comes at once) is read without it.
TEST(KeyReader, QuietTaskRunsOnlyWhenNoKeyComesSoon) {
  testing::TestConsole t;
  std::vector<std::size_t> visible_at_task;
  int idle = 0;
  t.console.set_idle_task([&] { ++idle; });
  t.console.set_quiet_task([&] { visible_at_task.push_back(t.io.flushed_size()); });
  t.console.write("drawn");
  t.keys("a<poll>b");  // a: after a pause; b: at once
  EXPECT_EQ(t.console.read_key(), 'a');
  EXPECT_EQ(t.console.read_key(), 'b');
  EXPECT_EQ(idle, 2);
  EXPECT_EQ(visible_at_task, (std::vector<std::size_t>{5}));
  t.console.set_quiet_task(nullptr);
  t.keys("c");
  EXPECT_EQ(t.console.read_key(), 'c');
  EXPECT_EQ(visible_at_task.size(), 1u);
}

// What a terminal key delivers depends on the machine and, on a PC-98, on
// the key-definition table of the moment.
TEST(KeyReader, TerminalKeysThroughTheMachine) {
  struct Row {
    bool pc98;
    bool programmed;
    const char* keys;
    std::initializer_list<KeyCode> codes;
  };
  const Row rows[] = {
      {true, true, "<down><up><left><right><ins><del>", {KEY_DOWN, KEY_UP, KEY_LEFT, KEY_RIGHT, KEY_INS, KEY_DEL}},
      {true, true, "<home><shome><end><f1><f10>", {KEY_HOME_CLR, KEY_SHIFT_HOME_CLR, KEY_HELP, KEY_F1, KEY_F10}},
      {true, true, "<bs><bad><cr><tab>", {KEY_BS, KEY_INVALID, KEY_CR, KEY_TAB}},
      {true, false, "<down><up><del><ins>", {0x0A, 0x0B, 0x7F, KEY_INVALID}},  // factory definitions
      {false, false, "<home><shome><end><pgup><pgdn>",
       {KEY_SHIFT_HOME_CLR, KEY_SHIFT_HOME_CLR, KEY_HELP, KEY_INVALID, KEY_INVALID}},
      {false, false, "<down><f3><bad><bs>", {KEY_DOWN, KEY_F3, KEY_INVALID, KEY_BS}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.keys);
    platform::KeyDefinitionTable table;
    platform::FixedClock clock;
    testing::ConsoleDouble io(table, r.pc98);
    Console console(io, table, clock, r.pc98);
    if (r.programmed) console.program_keys();
    io.script(r.keys);
    for (KeyCode expected : r.codes) EXPECT_EQ(console.read_key(), expected);
    EXPECT_TRUE(io.all_keys_used());
  }
}

TEST(KeyProgramming, ProgramWritesTheDefinitionsAndRestoreBringsBackTheSavedOnes) {
  platform::KeyDefinitionTable table;
  // A machine whose definitions were changed by someone before this program.
  std::uint8_t custom[6] = {'x', 'y', 0, 0, 0, 0};
  table.write_definition(platform::KEYDEF_DOWN, custom);
  const auto before = table.bytes();
  platform::FixedClock clock;
  testing::ConsoleDouble io(table, true);
  Console console(io, table, clock, true);
  console.program_keys();
  EXPECT_EQ(console.saved_key_definitions(), before);
  struct Editing { int number; char letter; };
  for (const Editing e : {Editing{0x17, 'd'}, {0x18, 'e'}, {0x19, 'i'}, {0x1A, 'f'}, {0x1B, 'g'}, {0x1C, 'h'},
                          {0x1D, 'b'}, {0x1E, 'a'}, {0x1F, 'c'}}) {
    SCOPED_TRACE(e.number);
    std::uint8_t d[6];
    table.read_definition(e.number, d);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 6), "\x1B"s + e.letter + "\0\0\0\0"s);
  }
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE(n);
    std::uint8_t d[16];
    table.read_definition(n, d);
    EXPECT_EQ(d[0], 0xFE);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d + 1), 5), "     ");
    EXPECT_EQ(d[6], 0x1B);
    EXPECT_EQ(d[7], 'p' + n);
    EXPECT_EQ(d[8], 0);
    EXPECT_EQ(d[15], 0);
  }
  // ROLL UP / ROLL DOWN and the shifted function keys keep what they had.
  EXPECT_EQ(table.code_of(platform::KEYDEF_ROLL_UP), std::string(1, static_cast<char>(before[320])));
  console.restore_key_definitions();
  EXPECT_EQ(table.bytes(), before);
  io.script("<down>");
  EXPECT_EQ(console.read_key(), 'x');  // what the restored key sends
  EXPECT_EQ(console.read_key(), 'y');
}

TEST(KeyProgramming, FunctionKeyLabels) {
  struct Row { const char* label; const char* shown; };
  const Row rows[] = {{"取消 ", "取消 "}, {"", "     "}, {"abcdefg", "abcde"}, {"ab取消", "ab取 "}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    testing::TestConsole t;
    t.console.set_function_key(1, platform::to_sjis(r.label));
    EXPECT_EQ(t.key_table.label_of(1), platform::to_sjis(r.shown));
    EXPECT_EQ(t.key_table.code_of(platform::KEYDEF_F1), "\x1Bq");
    t.keys("<f1>");
    EXPECT_EQ(t.console.read_key(), KEY_F1);
  }
  testing::TestConsole at(false);
  const auto before = at.key_table.bytes();
  at.console.set_function_key(1, "ab");
  EXPECT_EQ(at.key_table.bytes(), before);
}

}  // namespace
}  // namespace pivex
