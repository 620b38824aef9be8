/*
 * Feeds the bytes a terminal sends into the input decoder and checks the key presses that come
 * out, then checks which bytes the emulated machine receives for a press. The decoder is a state
 * machine: bytes go in one at a time, finished presses are taken out, and a timeout settles
 * whatever is still open. The second step depends on the key definition table and on whether the
 * machine is a PC-98.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sjis_text.h"
#include "platform/terminal_keys.h"

namespace pivex::platform {
namespace {

using namespace std::string_literals;
using K = TerminalKey;

// Takes presses after each byte, as one byte can finish more than one: the x after an Esc releases
// both. The timeout at the end settles a lone Esc or a cut sequence, which would otherwise stay
// inside the decoder.
std::vector<KeyPress> decode(const std::string& bytes, bool utf8 = true) {
  TerminalInputDecoder d(utf8);
  std::vector<KeyPress> presses;
  KeyPress p;
  for (unsigned char b : bytes) {
    d.feed(b);
    while (d.take(p)) presses.push_back(p);
  }
  d.timeout();
  while (d.take(p)) presses.push_back(p);
  return presses;
}

KeyPress key(K k) { return KeyPress::of_key(k); }
KeyPress text(std::string t) { return KeyPress::of_text(std::move(t)); }

struct DecodeCase {
  const char* name;
  // A std::string and not a char pointer, so that the Ctrl-Space row can hold a zero byte.
  std::string bytes;
  std::vector<KeyPress> presses;
};

TEST(TerminalInputDecoder, Sequences) {
  // Input that gives no key still yields one unusable press and must not swallow what follows. In
  // the broken UTF-8 row 0xE5 announces a three-byte character, a cannot continue it, and so the
  // result is unusable and then a. That literal is split because a would otherwise be read as part
  // of the hex escape.
  const DecodeCase cases[] = {
      {"xterm normal cursor keys", "\033[A\033[B\033[C\033[D", {key(K::Up), key(K::Down), key(K::Right), key(K::Left)}},
      {"xterm application cursor keys", "\033OA\033OB\033OC\033OD",
       {key(K::Up), key(K::Down), key(K::Right), key(K::Left)}},
      {"xterm Home End", "\033[H\033[F\033OH\033OF", {key(K::Home), key(K::End), key(K::Home), key(K::End)}},
      {"Shift+Home with modifier", "\033[1;2H", {key(K::ShiftHome)}},
      {"Ctrl+Up is Up", "\033[1;5A", {key(K::Up)}},
      {"VT220 tilde codes", "\033[1~\033[2~\033[3~\033[4~\033[5~\033[6~",
       {key(K::Home), key(K::Insert), key(K::Delete), key(K::End), key(K::PageUp), key(K::PageDown)}},
      {"rxvt Home End", "\033[7~\033[8~", {key(K::Home), key(K::End)}},
      {"rxvt shifted Home", "\033[7$", {key(K::ShiftHome)}},
      {"xterm F1-F4", "\033OP\033OQ\033OR\033OS", {key(K::F1), key(K::F2), key(K::F3), key(K::F4)}},
      {"VT220 F1-F5", "\033[11~\033[12~\033[13~\033[14~\033[15~",
       {key(K::F1), key(K::F2), key(K::F3), key(K::F4), key(K::F5)}},
      {"F6-F10", "\033[17~\033[18~\033[19~\033[20~\033[21~",
       {key(K::F6), key(K::F7), key(K::F8), key(K::F9), key(K::F10)}},
      {"Shift+F1 and Shift+F5", "\033[1;2P\033[15;2~", {key(K::ShiftF1), key(K::ShiftF5)}},
      {"Linux console F1-F5", "\033[[A\033[[E", {key(K::F1), key(K::F5)}},
      {"lone Esc", "\033", {text("\x1B")}},
      {"two Esc", "\033\033", {text("\x1B"), text("\x1B")}},
      {"Esc before a sequence", "\033\033[A", {text("\x1B"), key(K::Up)}},
      {"unknown CSI consumed whole", "\033[99~x", {KeyPress::unusable(), text("x")}},
      {"F11 is not a key here", "\033[23~", {KeyPress::unusable()}},
      {"Esc with a key typed ahead", "\033x", {text("\x1B"), text("x")}},
      {"private CSI", "\033[?1;2c", {KeyPress::unusable()}},
      {"cut sequence", "\033[1;", {KeyPress::unusable()}},
      {"plain text and controls", "a\r\t\x7F\x05", {text("a"), text("\r"), text("\t"), text("\x7F"), text("\x05")}},
      {"Ctrl-Space", "\x00"s, {KeyPress::unusable()}},
      {"UTF-8 kanji to Shift-JIS", "山", {text(to_sjis("山"))}},
      {"half-width katakana", "ｱ", {text("\xB1")}},
      {"character without a Shift-JIS form", "😀a", {KeyPress::unusable(), text("a")}},
      {"broken UTF-8 then text", "\xE5" "a", {KeyPress::unusable(), text("a")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.bytes), c.presses);
  }
}

TEST(TerminalInputDecoder, ShiftJisTerminal) {
  // 0x8E is a lead byte and waits for 0x52, giving one press of two bytes; 0xB1 is complete alone.
  // A lead still without its trail at the timeout becomes unusable.
  EXPECT_EQ(decode("\x8E\x52" "a", false), (std::vector<KeyPress>{text("\x8E\x52"), text("a")}));
  EXPECT_EQ(decode("\xB1", false), std::vector<KeyPress>{text("\xB1")});
  EXPECT_EQ(decode("\x8E", false), std::vector<KeyPress>{KeyPress::unusable()});
}

TEST(TerminalInputDecoder, LoneEscWaitsForTheTimeout) {
  TerminalInputDecoder d(true);
  KeyPress p;
  d.feed(0x1B);
  EXPECT_TRUE(d.waiting_after_esc());
  EXPECT_FALSE(d.take(p));
  d.timeout();
  ASSERT_TRUE(d.take(p));
  EXPECT_EQ(p, text("\x1B"));
  EXPECT_FALSE(d.pending());
}

TEST(MachineKeyBytes, ByMachineAndTable) {
  KeyDefinitionTable table;
  // The code ends at the first zero, so the down key sends two bytes. The other keys keep their
  // factory definitions.
  const std::uint8_t down[6] = {0x1B, 'h', 0, 0, 0, 0};
  table.write_definition(KEYDEF_DOWN, down);
  struct Row {
    KeyPress press;
    bool pc98;
    std::string bytes;
  };
  // PC-98 rows send control codes or Esc sequences, the others a zero byte and a second byte for
  // special keys. The s suffix keeps that leading zero, which would otherwise end the string at
  // once. Without PC-98 the table plays no part for Down, and Shift+Home sends the same as Home.
  const Row rows[] = {
      {key(K::Down), true, "\x1Bh"},
      {key(K::Up), true, "\x0B"},  // factory definition of the up key
      {key(K::End), true, "\x1B?"},  // HELP
      {key(K::PageDown), true, "\x1E"},  // ROLL UP
      {key(K::F1), true, "\x1BS"},
      {key(K::ShiftF1), true, "\x1B" "A"},
      {key(K::Down), false, "\x00\x50"s},
      {key(K::Home), false, "\x00\x47"s},
      {key(K::ShiftHome), false, "\x00\x47"s},
      {key(K::End), false, "\x00\x4F"s},
      {key(K::PageUp), false, "\x00\x49"s},
      {key(K::F10), false, "\x00\x44"s},
      {key(K::Delete), false, "\x00\x53"s},
      {text("\x7F"), true, "\x08"},
      {text("\x08"), false, "\x08"},
      {text(to_sjis("山")), true, to_sjis("山")},
      {KeyPress::unusable(), true, "\x1Bj"},
      {KeyPress::unusable(), false, "\x00\x45"s},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.bytes);
    EXPECT_EQ(machine_key_bytes(r.press, table, r.pc98), r.bytes);
  }
}

}  // namespace
}  // namespace pivex::platform
