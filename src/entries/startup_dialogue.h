// The start-up output of the imports and of the file phase as a whole: what
// the store prints, and the waits that let the operator read a message
// before the listing goes on (a refused import line, a missing file, what a
// power cut left). The waits belong to the terminal: the program's own
// dialogue (app/) reads Enter there; the tests and the programs without an
// operator count or skip them.
#pragma once

#include <string>
#include <string_view>

#include "core/status_codes.h"
#include "store/startup_output.h"

namespace pivex {

class StartupDialogue : public StartupOutput {
 public:
  /// Waits until the operator presses a key (Enter on a line terminal).
  virtual void wait_key() = 0;
};

/// The message of `code` with its argument, as `show_startup_message`, then
/// a wait for a key.
void show_startup_message_wait(StartupDialogue& out, StatusCode code, std::string_view argument = {});

/// A refused import line: the message of `code`, " : ", the line as read,
/// a line end, then a wait for a key.
void show_startup_refusal(StartupDialogue& out, StatusCode code, std::string_view line);

/// Captures everything for tests: `text` holds standard output and error in
/// the order written (error lines too, so a test sees the whole picture),
/// `errors` the error stream alone, `waits` counts the waits.
class CapturedStartupOutput final : public StartupDialogue {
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
