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

namespace {

std::uint32_t first_code_point(const std::string& utf8) {
  if (utf8.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(utf8[0]);
  if (b0 < 0x80) return b0;
  const std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  if (utf8.size() < n) return 0;
  std::uint32_t cp = b0 & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < n; ++i) cp = cp << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  return cp;
}

bool wide_code_point(std::uint32_t cp) {
  struct Range { std::uint32_t first, last; };
  static constexpr Range kWide[] = {
      {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
      {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
      {0xFFE0, 0xFFE6},
  };
  for (const Range& r : kWide)
    if (cp >= r.first && cp <= r.last) return true;
  return false;
}

}  // namespace

bool SjisOutputEncoder::is_wide(unsigned char lead, unsigned char trail) {
  if (!utf8_ || lead < 0x80) return true;
  std::int8_t& known = wide_[static_cast<std::size_t>(lead - 0x80) * 256 + trail];
  if (known == 0) {
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    known = wide_code_point(first_code_point(convert(std::string_view(pair, 2)))) ? 1 : -1;
  }
  return known > 0;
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
