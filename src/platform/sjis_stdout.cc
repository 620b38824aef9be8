#include "platform/sjis_stdout.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sjis_stream.h"

namespace pivex::platform {

bool locale_is_utf8() {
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
