#include "platform/sjis_stream.h"

#include "platform/sjis_text.h"

namespace pivex::platform {

SjisOutputEncoder::SjisOutputEncoder(bool utf8) : utf8_(utf8) {}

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
    known = wide_code_point(first_code_point(to_utf8(std::string_view(pair, 2)))) ? 1 : -1;
  }
  return known > 0;
}

std::string SjisOutputEncoder::encode(std::string_view sjis) {
  std::string out;
  encode_into(out, sjis);
  return out;
}

void SjisOutputEncoder::encode_into(std::string& out, std::string_view sjis) {
  if (!utf8_) {
    out.append(sjis);
    return;
  }
  if (held_.empty()) {
    append_text(out, sjis);
    return;
  }
  std::string text = held_;
  held_.clear();
  text.append(sjis);
  append_text(out, text);
}

std::uint32_t SjisOutputEncoder::character(std::size_t key, std::string_view sjis) {
  std::uint32_t& known = characters_[key];
  if (known != 0) return known;
  const std::string utf8 = to_utf8(sjis);
  // One character converts to at most three bytes; anything else (an
  // invalid pair converts to U+FFFD and a byte of its own) is taken apart
  // by the caller.
  const std::uint32_t invalid = 0xFFFFFFFF;
  if (utf8.empty() || utf8.size() > 3 || utf8 == "\xEF\xBF\xBD") {
    known = invalid;
    return known;
  }
  std::uint32_t packed = static_cast<std::uint32_t>(utf8.size()) << 24;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    packed |= static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[i])) << (8 * i);
  }
  known = packed;
  return known;
}

// Text walked by characters: ASCII runs as they are, every other character
// from the kept conversions. A lead byte that ends the text is held back for
// the next call. A byte that starts no character becomes U+FFFD, and a
// lead byte whose pair is no character becomes U+FFFD on its own, the byte
// after it read afresh (as the converter itself does).
void SjisOutputEncoder::append_text(std::string& out, std::string_view text) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t run = i;
    while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80) ++run;
    if (run > i) {
      out.append(text.substr(i, run - i));
      i = run;
      continue;
    }
    const auto b = static_cast<unsigned char>(text[i]);
    std::uint32_t code;
    std::size_t used;
    if (is_sjis_lead(b)) {
      if (i + 1 == text.size()) {
        held_.assign(1, static_cast<char>(b));
        return;
      }
      const auto trail = static_cast<unsigned char>(text[i + 1]);
      code = character(static_cast<std::size_t>(b - 0x80) * 256 + trail, text.substr(i, 2));
      used = 2;
    } else {
      code = character(0x8000 + b, text.substr(i, 1));
      used = 1;
    }
    if (code == 0xFFFFFFFF) {
      out.append(kReplacement, 3);
      ++i;
      continue;
    }
    const std::size_t n = code >> 24;
    for (std::size_t k = 0; k < n; ++k) out.push_back(static_cast<char>((code >> (8 * k)) & 0xFF));
    i += used;
  }
}

}  // namespace pivex::platform
