// Any bytes from the terminal, cut by the short waits anywhere: the decoder
// turns them into presses, each press into the bytes the machine delivers,
// and the key reader turns those bytes into exactly one key, the same key
// the press means. Nothing is left over and nothing reads past its input.
//
// Input: a flags byte (bit 0 UTF-8 terminal, bit 1 PC-98, bit 2 keys
// programmed as at console start), then chunks of a length byte and that
// many terminal bytes; the short wait passes after every chunk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

#include "console/console.h"
#include "core/key_codes.h"
#include "platform/clock.h"
#include "platform/console_io.h"
#include "platform/key_definitions.h"
#include "platform/sjis_text.h"
#include "platform/terminal_keys.h"

namespace {

using namespace pivex;
using platform::KeyPress;
using platform::TerminalKey;

// The machine's bytes of the press being read; like the real keyboard, a
// press that has not arrived is not ready.
class PressBytes final : public platform::ConsoleIo {
 public:
  void arrive(const std::string& bytes) { bytes_.assign(bytes.begin(), bytes.end()); }
  bool empty() const { return bytes_.empty(); }
  unsigned char read_byte() override {
    if (bytes_.empty()) std::abort();  // the reader waited for a byte that is not there
    const unsigned char b = bytes_.front();
    bytes_.pop_front();
    return b;
  }
  bool byte_ready() override { return !bytes_.empty(); }
  void discard_typeahead() override {}
  void write(std::string_view) override {}
  void flush() override {}

 private:
  std::deque<unsigned char> bytes_;
};

// The key a special key is on this machine, KEY_NONE where the machine's
// key is not one of this system's keys (their definitions are left alone).
KeyCode expected_key(TerminalKey key, bool pc98) {
  const int fk = static_cast<int>(key) - static_cast<int>(TerminalKey::F1);
  if (fk >= 0 && fk < 10) return function_key(fk + 1);
  switch (key) {
    case TerminalKey::Up: return KEY_UP;
    case TerminalKey::Down: return KEY_DOWN;
    case TerminalKey::Left: return KEY_LEFT;
    case TerminalKey::Right: return KEY_RIGHT;
    case TerminalKey::Insert: return KEY_INS;
    case TerminalKey::Delete: return KEY_DEL;
    case TerminalKey::Home: return pc98 ? KEY_HOME_CLR : KEY_SHIFT_HOME_CLR;
    case TerminalKey::ShiftHome: return KEY_SHIFT_HOME_CLR;
    case TerminalKey::End: return KEY_HELP;
    case TerminalKey::PageUp: case TerminalKey::PageDown: return pc98 ? KEY_NONE : KEY_INVALID;
    default: return pc98 ? KEY_NONE : KEY_INVALID;  // the shifted function keys
  }
}

void check_press(const KeyPress& press, bool pc98, bool programmed,
                 const platform::KeyDefinitionTable& table, Console& console, PressBytes& io) {
  if (press.kind == KeyPress::Kind::Text) {
    // One character: a byte, or a Shift-JIS lead byte with its trail byte.
    const std::string& t = press.text;
    const auto first = static_cast<unsigned char>(t.empty() ? 0 : t[0]);
    if (t.empty() || t.size() > 2 || first == 0x00) std::abort();
    if (t.size() == 2 && !(platform::is_sjis_lead(first) && platform::is_sjis_trail(static_cast<unsigned char>(t[1])))) {
      std::abort();
    }
    if (t.size() == 1 && platform::is_sjis_lead(first)) std::abort();
  }
  const std::string bytes = platform::machine_key_bytes(press, table, pc98);
  if (bytes.empty()) std::abort();
  io.arrive(bytes);
  const KeyCode key = console.poll_key();
  if (!io.empty()) std::abort();  // the press read as more than one key
  switch (press.kind) {
    case KeyPress::Kind::Text: {
      const std::string& t = press.text;
      const KeyCode want = t == "\x7F" ? KEY_BS
                           : t.size() == 2 ? static_cast<KeyCode>(static_cast<unsigned char>(t[0]) << 8 |
                                                                  static_cast<unsigned char>(t[1]))
                                           : static_cast<KeyCode>(static_cast<unsigned char>(t[0]));
      if (key != want) std::abort();
      break;
    }
    case KeyPress::Kind::Unusable:
      if (key != KEY_INVALID) std::abort();
      break;
    case KeyPress::Kind::Key: {
      if (key == KEY_NONE) std::abort();
      if (pc98 && !programmed) break;  // the factory definitions send codes of their own
      const KeyCode want = expected_key(press.key, pc98);
      if (want != KEY_NONE && key != want) std::abort();
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  const bool pc98 = (data[0] & 2) != 0;
  const bool programmed = pc98 && (data[0] & 4) != 0;
  platform::KeyDefinitionTable table;
  platform::FixedClock clock;
  PressBytes io;
  Console console(io, table, clock, pc98);
  if (programmed) console.program_keys();

  platform::TerminalInputDecoder decoder(utf8);
  std::size_t fed = 0;
  std::size_t waits = 0;
  std::size_t presses = 0;
  KeyPress press;
  std::size_t i = 1;
  while (i < size) {
    const std::size_t length = data[i++];
    for (std::size_t n = 0; n < length && i < size; ++n, ++i) {
      decoder.feed(data[i]);
      ++fed;
    }
    // A lone Esc waits for the short wait; so may a started sequence.
    if (decoder.waiting_after_esc() && !decoder.pending()) std::abort();
    decoder.timeout();
    ++waits;
    if (decoder.pending()) std::abort();  // the wait completes whatever was started
    while (decoder.take(press)) {
      ++presses;
      check_press(press, pc98, programmed, table, console, io);
    }
  }
  // Every byte yields at most two presses (a broken start and itself), every
  // wait at most one.
  if (presses > 2 * fed + waits) std::abort();
  return 0;
}
