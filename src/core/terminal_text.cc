#include "core/terminal_text.h"

#include <cstdio>

#include "platform/sjis_stdout.h"
#include "platform/sjis_text.h"

namespace pivex {

// One rule for the whole program: the banner and usage text, the start-up
// listing and the full-screen terminal all decide the same way.
TerminalEncoding locale_encoding() {
  return platform::locale_is_utf8() ? TerminalEncoding::Utf8 : TerminalEncoding::ShiftJis;
}

std::string to_terminal(std::string_view sjis, TerminalEncoding encoding) {
  return encoding == TerminalEncoding::Utf8 ? platform::to_utf8(sjis) : std::string(sjis);
}

std::string from_terminal(std::string_view text, TerminalEncoding encoding) {
  return encoding == TerminalEncoding::Utf8 ? platform::to_sjis(text) : std::string(text);
}

void print_terminal(std::string_view sjis, TerminalEncoding encoding) {
  const std::string out = to_terminal(sjis, encoding);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace pivex
