#include "store/startup_output.h"

#include <string>

#include "platform/console_sequences.h"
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

}  // namespace pivex
