// The console byte stream: what the system reads from the keyboard and writes
// to the screen, as the machine delivers it.
//
//   read_byte          wait for one byte, no echo            (DOS function 08h)
//   byte_ready         whether a byte is waiting              (DOS function 0Bh)
//   byte_within        whether a byte comes within a short time
//   discard_typeahead  drop the bytes typed ahead             (DOS function 0Ch)
//   write / flush      the screen output stream
//
// Input bytes are machine key bytes: on a PC-98 what the key-definition table
// (key_definitions.h) says each key sends, on an AT compatible 0x00 plus the
// scan code for special keys; text arrives as Shift-JIS bytes. Output bytes are
// Shift-JIS text and the console escape sequences of the screens.
//
// The real stream is `Terminal` (terminal.h): a raw-mode Linux terminal with
// the encoding edge and the key translation. Tests use the console double of
// tests/support/console_double.h.
//
// Plain line output before the console is set up (banner, usage, messages of
// the first import) goes through `print_sjis` of platform/sjis_stdout.h, which
// converts Shift-JIS to the terminal's encoding the same way.
#pragma once

#include <span>
#include <string_view>

namespace pivex::platform {

class ConsoleIo {
 public:
  virtual ~ConsoleIo() = default;

  /// Waits for the next input byte and returns it (0..255).
  virtual unsigned char read_byte() = 0;

  /// True when a byte can be read at once.
  virtual bool byte_ready() = 0;

  /// Waits up to `timeout_ms` for a byte; true when one can be read then.
  /// The stream that cannot wait answers at once.
  virtual bool byte_within(int timeout_ms) {
    (void)timeout_ms;
    return byte_ready();
  }

  /// What ended `wait_key_or`.
  enum class Wait { Key, Descriptor, Timeout };

  /// Waits until a byte can be read, one of `fds` is readable (or hung up),
  /// or `timeout_ms` has passed (-1: no limit). A key already waiting comes
  /// first. The stream that cannot wait says Key at once.
  virtual Wait wait_key_or(std::span<const int> fds, int timeout_ms) {
    (void)fds;
    (void)timeout_ms;
    return Wait::Key;
  }

  /// Drops the bytes typed ahead: on the real terminal those typed before the
  /// last output reached the screen (a key typed in answer to what is shown
  /// stays); in a test double every byte not yet read.
  virtual void discard_typeahead() = 0;

  /// Appends bytes to the screen output; they may stay buffered until `flush`.
  virtual void write(std::string_view bytes) = 0;

  /// Makes everything written so far visible.
  virtual void flush() = 0;
};

}  // namespace pivex::platform
