#include "store/startup_output.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/console_sequences.h"
#include "platform/sjis_stdout.h"
#include "platform/sjis_text.h"
#include "platform/visible_text.h"

namespace pivex {

namespace {

using platform::visible_text;

std::string message_bytes(StatusCode code, std::string_view argument) {
  return startup_message_bytes(format_message(code, visible_text(argument)));
}

}  // namespace

std::string startup_message_bytes(std::string_view sjis) {
  std::string bytes(platform::SEQ_ATTRIBUTE_MESSAGE);
  bytes += platform::SEQ_BELL;
  bytes += sjis;
  bytes += platform::SEQ_ATTRIBUTE_NORMAL;
  return bytes;
}

void show_startup_message(StartupOutput& out, StatusCode code, std::string_view argument) {
  std::string bytes = message_bytes(code, argument);
  // Nothing follows on this line (the process ends or goes on with other
  // lines), so a message without its own line end gets one.
  const std::string text = format_message(code, visible_text(argument));
  if (text.empty() || text.back() != '\n') bytes += "\n";
  out.print(bytes);
}

void show_startup_message_wait(StartupOutput& out, StatusCode code, std::string_view argument) {
  // The Enter that ends the wait moves the terminal to the next line.
  out.print(message_bytes(code, argument));
  out.wait_key();
}

void show_startup_refusal(StartupOutput& out, StatusCode code, std::string_view line) {
  std::string text = format_message(code);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  text += " : ";
  text += visible_text(line);
  out.print(startup_message_bytes(text) + "\n");
  out.wait_key();
}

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
