#include "platform/sjis_stream.h"

#include <iconv.h>

#include <cerrno>

#include "platform/sjis_text.h"

namespace pivex::platform {

SjisOutputEncoder::SjisOutputEncoder(bool utf8) : utf8_(utf8) {
  if (!utf8_) return;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd != reinterpret_cast<iconv_t>(-1)) converter_ = cd;
}

SjisOutputEncoder::~SjisOutputEncoder() {
  if (converter_ != nullptr) iconv_close(static_cast<iconv_t>(converter_));
}

// Whole characters only (encode holds back a cut one). An invalid byte
// becomes U+FFFD, as `to_utf8` does.
std::string SjisOutputEncoder::convert(std::string_view sjis) {
  if (converter_ == nullptr) return to_utf8(sjis);
  auto cd = static_cast<iconv_t>(converter_);
  std::string out;
  out.reserve(sjis.size() * 3 / 2 + 8);
  char* src = const_cast<char*>(sjis.data());
  std::size_t left = sjis.size();
  char buffer[512];
  while (left > 0) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t rc = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    out.append("\xEF\xBF\xBD");
    ++src;
    --left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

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
  return ascii ? text : convert(text);
}

}  // namespace pivex::platform
