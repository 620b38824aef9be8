#include "app/terminal_text.h"

#include <langinfo.h>

#include <cstdio>
#include <cstring>

#include "platform/sjis_text.h"

namespace pivex {

TerminalEncoding locale_encoding() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
    return TerminalEncoding::Utf8;
  return TerminalEncoding::ShiftJis;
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
