#include "platform/sjis_stdout.h"

#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sjis_stream.h"

namespace pivex::platform {

bool locale_is_utf8() {
  // The program sets its locale from the environment at start; then the
  // locale's character set decides. Without that (a test, a tool), the
  // environment variables are read the way setlocale would.
  const std::string codeset = nl_langinfo(CODESET);
  if (codeset == "UTF-8") return true;
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  if (current != nullptr && std::string(current) != "C" && std::string(current) != "POSIX") return false;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string v(value);
    for (auto& c : v) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return v.find("UTF-8") != std::string::npos || v.find("UTF8") != std::string::npos;
  }
  return false;
}

void print_sjis(std::string_view sjis) {
  SjisOutputEncoder encoder(locale_is_utf8());
  std::string out = encoder.encode(sjis);
  out += encoder.encode({});
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace pivex::platform
