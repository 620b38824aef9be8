#include "interchange/iof/iof_print.h"

#include <string>

#include "platform/sjis_stdout.h"
#include "platform/sjis_text.h"

namespace pivex::iof {

std::string visible_text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if (b == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080..U+009F
      out += '.';
      ++i;
    } else if ((b < 0x20 && b != '\n') || b == 0x7F) {
      out += '.';
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

void print_text(std::FILE* stream, std::string_view text) {
  const std::string utf8 = visible_text(text);
  const std::string out = platform::locale_is_utf8() ? utf8 : platform::to_sjis(utf8);
  std::fwrite(out.data(), 1, out.size(), stream);
  std::fflush(stream);
}

void print_line(std::FILE* stream, std::string_view utf8) {
  std::string line(utf8);
  line += '\n';
  print_text(stream, line);
}

}  // namespace pivex::iof
