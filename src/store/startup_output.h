// Where the run data phase of start-up prints: the messages of the loader,
// the repair and the record store. This phase runs before the full-screen
// console is set up, so everything is plain lines. Texts handed over are
// Shift-JIS; the real terminal converts them to UTF-8 when the locale says
// so. The store only prints: a wait for the operator is the dialogue's
// (entries/startup_dialogue.h), which the program's terminal layer provides.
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
};

/// A message of an error code with its argument, shown as a plain line at the
/// cursor (a bell first, as every error message): `format_message(code, arg)`.
/// A message text that ends in a line end is printed as it is, any other gets
/// one, so that the next listing line starts on a line of its own.
void show_startup_message(StartupOutput& out, StatusCode code, std::string_view argument = {});
/// The bytes of a message at the cursor, as every start-up message is shown:
/// the message attribute, the bell, `sjis` as it is, the normal attribute.
std::string startup_message_bytes(std::string_view sjis);

}  // namespace pivex
