#include "store/startup_output.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/console_sequences.h"
#include "platform/sjis_stdout.h"
#include "platform/sjis_text.h"

namespace pivex {

namespace {

// A line of an input file as it may be shown: its control bytes (ESC, BEL,
// ...) become "." so that a file can never drive the operator's terminal.
// No Shift-JIS trail byte lies in those ranges, so characters stay whole.
std::string visible_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '.';
  }
  return out;
}

// The message attribute and the bell that begin every message.
std::string message_start() {
  std::string bytes(platform::SEQ_ATTRIBUTE_MESSAGE);
  bytes += platform::SEQ_BELL;
  return bytes;
}

// The bytes of a message at the cursor: the message attribute, the bell, the
// text, the normal attribute.
std::string message_bytes(StatusCode code, std::string_view argument) {
  std::string bytes = message_start();
  bytes += format_message(code, visible_text(argument));
  bytes += platform::SEQ_ATTRIBUTE_NORMAL;
  return bytes;
}

}  // namespace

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
  std::string bytes = message_start();
  std::string text = format_message(code);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  bytes += text;
  bytes += " : ";
  bytes += visible_text(line);
  bytes += platform::SEQ_ATTRIBUTE_NORMAL;
  bytes += "\n";
  out.print(bytes);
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
