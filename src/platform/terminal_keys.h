// Key translation of the terminal layer, in two pure steps:
//
//   TerminalInputDecoder   bytes the terminal sends -> key presses
//   machine_key_bytes      a key press -> the bytes the machine would deliver
//
// Neither reads a file descriptor: the decoder is fed bytes and told when the
// short wait after a lone Esc has passed, so both are tested by tables.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/key_definitions.h"

namespace pivex::platform {

/// The keys of a terminal keyboard that mean something to the machine.
enum class TerminalKey : std::uint8_t {
  Up, Down, Left, Right,
  Insert, Delete,
  Home, ShiftHome, End,
  PageUp, PageDown,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  ShiftF1, ShiftF2, ShiftF3, ShiftF4, ShiftF5, ShiftF6, ShiftF7, ShiftF8, ShiftF9, ShiftF10,
};

/// One key press as decoded from the terminal.
struct KeyPress {
  enum class Kind : std::uint8_t {
    Text,      // `text` holds the bytes as typed: one byte or a Shift-JIS character
    Key,       // `key` is a special key
    Unusable,  // an unknown sequence or a character without a Shift-JIS form
  };
  Kind kind = Kind::Text;
  TerminalKey key = TerminalKey::Up;
  std::string text;

  static KeyPress of_text(std::string bytes) { return {Kind::Text, TerminalKey::Up, std::move(bytes)}; }
  static KeyPress of_key(TerminalKey k) { return {Kind::Key, k, {}}; }
  static KeyPress unusable() { return {Kind::Unusable, TerminalKey::Up, {}}; }
  bool operator==(const KeyPress&) const = default;
};

/// The bytes the machine delivers for a press: on a PC-98 what the table
/// holds for the key (End is HELP, Page Up/Down are ROLL DOWN/UP), on an AT
/// 0x00 and the scan code. Text passes unchanged except Backspace 0x7F, which
/// becomes BS 0x08. An unusable press becomes a sequence that the key reader
/// decodes as an unusable key.
std::string machine_key_bytes(const KeyPress& press, const KeyDefinitionTable& table, bool machine_is_pc98);

/// Turns the byte stream of a terminal into key presses.
///
/// Recognised: xterm normal and application cursor keys (ESC [ A / ESC O A),
/// VT220 tilde codes (ESC [ 2 ~ ...), rxvt (ESC [ 7 ~, ESC [ 11 ~ ...), the
/// Linux console (ESC [ [ A ...), with or without modifier parameters
/// (ESC [ 1 ; 2 H is Shift+Home). An Esc followed by nothing within the short
/// wait is a lone Esc (0x1B), and so is an Esc followed by a byte that
/// starts no sequence (that byte is the next key: keys typed ahead arrive
/// together). Every other sequence is consumed whole and is one unusable
/// press.
///
/// With `utf8` set, typed UTF-8 characters are turned into Shift-JIS bytes;
/// otherwise bytes are taken as Shift-JIS as they come.
class TerminalInputDecoder {
 public:
  explicit TerminalInputDecoder(bool utf8) : utf8_(utf8) {}

  /// Feeds one byte; completed presses are queued for `take`.
  void feed(unsigned char byte);

  /// True when a started sequence or character waits for more bytes.
  bool pending() const { return state_ != State::Ground; }

  /// True when the decoder holds only a lone Esc: a short wait decides.
  bool waiting_after_esc() const { return state_ == State::Escape; }

  /// The wait has passed without a further byte: completes what is pending
  /// (a lone Esc, or an unusable press for a cut sequence or character).
  void timeout();

  /// Takes the oldest completed press; false when there is none.
  bool take(KeyPress& out);

 private:
  enum class State : std::uint8_t { Ground, Escape, Csi, Ss3, LinuxF, Utf8 };
  bool step(unsigned char byte, KeyPress& out);
  bool finish_csi(unsigned char final, KeyPress& out);
  bool finish_utf8(KeyPress& out);

  bool utf8_;
  State state_ = State::Ground;
  std::string params_;   // parameter bytes of a CSI sequence
  std::string pending_;  // bytes of an unfinished character
  std::size_t utf8_need_ = 0;
  std::deque<KeyPress> ready_;
};


}  // namespace pivex::platform
