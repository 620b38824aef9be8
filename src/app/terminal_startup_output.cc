#include "app/terminal_startup_output.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/sjis_stdout.h"
#include "platform/sjis_text.h"

namespace pivex {

TerminalStartupOutput::TerminalStartupOutput() : utf8_(platform::locale_is_utf8()) {}

void TerminalStartupOutput::print(std::string_view sjis) { platform::print_sjis(sjis); }

void TerminalStartupOutput::print_error(std::string_view sjis) {
  std::fflush(stdout);
  const std::string text = utf8_ ? platform::to_utf8(sjis) : std::string(sjis);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void TerminalStartupOutput::wait_key() {
  // Without a terminal nobody presses Enter, so the line end it would have
  // echoed is written here.
  if (!isatty(STDIN_FILENO)) {
    print("\n");
    return;
  }
  int c;
  do {
    c = std::getchar();
  } while (c != '\n' && c != EOF);
}

}  // namespace pivex
