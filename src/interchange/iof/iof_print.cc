#include "interchange/iof/iof_print.h"

#include <string>

#include "interchange/text_escape.h"
#include "platform/sjis_stdout.h"
#include "platform/sjis_text.h"

namespace pivex::iof {

void print_text(std::FILE* stream, std::string_view text) {
  const std::string utf8 = terminal_text(text);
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
