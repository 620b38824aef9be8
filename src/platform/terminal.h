// The console byte stream on a Linux terminal.
//
// Construction puts the terminal into raw mode (no echo, no signals from keys,
// so Ctrl-C is an ordinary byte) when standard input is a terminal; the
// previous mode and a visible cursor come back on every way out: destruction,
// normal exit, SIGTERM, SIGHUP, SIGINT, SIGQUIT and the crash signals.
//
// Output: the PC-98 private sequences are translated (cursor hide/show, the
// function-key line drawn on row 25 from the key-definition table while it is
// shown, the 25-line mode dropped), Shift-JIS is converted by the encoding
// edge, and everything is buffered until `flush`.
//
// Screen mode begins with the first "clear screen". From then on the screen
// needs 80x25: a smaller terminal gets a plain message instead of the screen,
// keys typed at that message are dropped (the operator cannot see what they
// would do), and the screen is repainted from its picture as soon as the
// terminal is large enough again.
//
// Input: the terminal's bytes are decoded into key presses and delivered as
// the machine would deliver them (terminal_keys.h). A terminal that hangs up
// (end of input) ends the program as SIGHUP does, after restoring the mode.
//
// Typical set-up in the program:
//   platform::KeyDefinitionTable keys;
//   platform::Terminal terminal(keys, settings.machine_is_pc98);
//   platform::SystemClock clock;
//   Console console(terminal, keys, clock, settings.machine_is_pc98);
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <termios.h>

#include "platform/console_io.h"
#include "platform/key_definitions.h"
#include "platform/screen_picture.h"
#include "platform/sjis_stream.h"
#include "platform/terminal_keys.h"

namespace pivex::platform {

/// How long the terminal waits after an Esc for the rest of a sequence.
inline constexpr int LONE_ESC_WAIT_MS = 30;

class Terminal final : public ConsoleIo {
 public:
  /// Uses file descriptors 0 and 1.
  Terminal(const KeyDefinitionTable& keys, bool machine_is_pc98);
  /// Uses the given descriptors (tests use a pseudo-terminal).
  Terminal(const KeyDefinitionTable& keys, bool machine_is_pc98, int in_fd, int out_fd, bool utf8);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void set_machine_pc98(bool pc98) { pc98_ = pc98; }

  unsigned char read_byte() override;
  bool byte_ready() override;
  bool byte_within(int timeout_ms) override;
  Wait wait_key_or(std::span<const int> fds, int timeout_ms) override;
  void discard_typeahead() override;
  void write(std::string_view bytes) override;
  void flush() override;

  /// Puts the terminal back as it was found (also done by the destructor).
  void restore();

 private:
  bool fill_from_terminal(int timeout_ms);
  void deliver(const KeyPress& press);
  void drop_presses();
  void write_translated(std::string_view bytes);
  void emit_text(std::string_view text);
  std::string row_bytes(int row);
  void emit(std::string_view sjis);
  void emit_raw(std::string_view bytes);
  void draw_function_key_line();
  void erase_function_key_line();
  bool check_size();
  void repaint();
  void show_too_small(int columns, int rows);

  const KeyDefinitionTable& keys_;
  bool pc98_;
  int in_fd_;
  int out_fd_;
  bool screen_mode_ = false;
  bool too_small_ = false;
  bool size_checked_ = false;
  bool function_key_line_shown_ = true;
  bool raw_mode_ = false;  // the terminal was put into raw mode (`raw_` holds it)
  termios raw_{};
  unsigned drawn_key_changes_ = 0;
  TerminalInputDecoder decoder_;
  SjisOutputEncoder encoder_;
  ScreenPicture picture_;
  // Machine bytes by key press: the key reader asks whether a further byte
  // is waiting only to complete the key it is reading, so the answer right
  // after the last byte of a press is no, even when the operator has typed
  // on (an Esc typed ahead stays a lone Esc).
  std::deque<std::string> presses_;
  std::size_t read_in_front_ = 0;
  bool press_just_ended_ = false;
  // Presses are numbered as they arrive. Those that had arrived when output
  // last reached the terminal were typed before the operator could see it:
  // they are the type-ahead that `discard_typeahead` drops. A key typed in
  // answer to what is on the screen is never dropped, however soon after
  // the output it comes. Until the first output everything is type-ahead.
  std::uint64_t presses_arrived_ = 0;
  std::uint64_t typed_before_output_ = UINT64_MAX;
  bool ending_ = false;  // the terminal is being given back (restore)
  std::string sequence_;   // a PC-98 private sequence being collected
  std::string out_;        // terminal bytes not yet written
};

}  // namespace pivex::platform
