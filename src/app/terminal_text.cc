#include "app/terminal_text.h"

#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sjis_text.h"

namespace pivex {

namespace {

bool names_utf8(std::string value) {
  for (char& c : value) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  return value.find("UTF-8") != std::string::npos || value.find("UTF8") != std::string::npos;
}

// The locale the environment asks for (LC_ALL, LC_CTYPE, LANG in that order).
const char* requested_locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

}  // namespace

TerminalEncoding locale_encoding() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && names_utf8(codeset)) return TerminalEncoding::Utf8;
  // A UTF-8 locale that is asked for but not installed leaves the C locale
  // in force; the terminal still shows UTF-8.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const bool fell_back = current == nullptr || std::strcmp(current, "C") == 0 || std::strcmp(current, "POSIX") == 0;
  const char* requested = requested_locale();
  if (fell_back && requested != nullptr && names_utf8(requested)) return TerminalEncoding::Utf8;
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
