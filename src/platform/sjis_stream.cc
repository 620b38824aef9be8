#include "platform/sjis_stream.h"

#include "platform/sjis_text.h"

namespace pivex::platform {

std::string SjisOutputEncoder::encode(std::string_view sjis) {
  if (!utf8_) return std::string(sjis);
  std::string text = held_;
  text.append(sjis);
  held_.clear();
  // Find whether the text ends inside a double-byte character: walk it by
  // characters, so a trail byte that looks like a lead byte is not mistaken.
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (is_sjis_lead(b)) {
      if (i + 1 == text.size()) {
        held_ = text.substr(i);
        text.resize(i);
        break;
      }
      i += 2;
    } else {
      ++i;
    }
  }
  // Pure ASCII (escape sequences, digits) needs no conversion.
  bool ascii = true;
  for (unsigned char c : text) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  return ascii ? text : to_utf8(text);
}

}  // namespace pivex::platform
