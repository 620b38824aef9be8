// Where the run data phase of start-up prints: the import listings, the
// messages of the imports and of the loader, and the waits after them. This
// phase runs before the full-screen console is set up, so everything is plain
// lines. Texts handed over are Shift-JIS; the real terminal converts them to
// UTF-8 when the locale says so.
#pragma once

#include <string>
#include <string_view>

#include "core/status_codes.h"

namespace pivex {

class StartupOutput {
 public:
  virtual ~StartupOutput() = default;
  /// A Shift-JIS text on standard output, as it is (line ends included).
  virtual void print(std::string_view sjis) = 0;
  /// A Shift-JIS text on the error stream.
  virtual void print_error(std::string_view sjis) = 0;
  /// Waits until the operator presses a key (Enter on a line terminal).
  virtual void wait_key() = 0;
};

/// A message of an error code with its argument, shown as a plain line at the
/// cursor (a bell first, as every error message): `format_message(code, arg)`.
/// A message text that ends in a line end is printed as it is, any other gets
/// one, so that the next listing line starts on a line of its own.
void show_startup_message(StartupOutput& out, StatusCode code, std::string_view argument = {});
/// The same, followed by a wait for a key.
void show_startup_message_wait(StartupOutput& out, StatusCode code, std::string_view argument = {});

/// The bytes of a message at the cursor, as every start-up message is shown:
/// the message attribute, the bell, `sjis` as it is, the normal attribute.
std::string startup_message_bytes(std::string_view sjis);

/// Standard output and error of the process through the terminal's encoding
/// edge (Shift-JIS to UTF-8 when the locale says UTF-8); `wait_key` reads one
/// line from standard input.
class TerminalStartupOutput final : public StartupOutput {
 public:
  TerminalStartupOutput();
  void print(std::string_view sjis) override;
  void print_error(std::string_view sjis) override;
  void wait_key() override;

 private:
  bool utf8_;
};

/// Captures everything for tests: `text` holds standard output and error in
/// the order written (error lines too, so a test sees the whole picture),
/// `errors` the error stream alone, `waits` counts the waits.
class CapturedStartupOutput final : public StartupOutput {
 public:
  void print(std::string_view sjis) override { text += sjis; }
  void print_error(std::string_view sjis) override {
    text += sjis;
    errors += sjis;
  }
  void wait_key() override { ++waits; }

  std::string text;
  std::string errors;
  int waits = 0;
};

}  // namespace pivex

namespace pivex {

/// A refused import line: the message of `code`, " : ", the line as read,
/// a line end, then a wait for a key.
void show_startup_refusal(StartupOutput& out, StatusCode code, std::string_view line);

}  // namespace pivex
