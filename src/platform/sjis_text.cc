#include "platform/sjis_text.h"

#include <iconv.h>

#include <cerrno>

namespace pivex::platform {
namespace {

// Runs iconv over the whole input; an unconvertible or invalid sequence is
// replaced and skipped (`skip` bytes of input), so conversion never fails.
// One conversion descriptor per direction and thread, opened on first use and
// reset before every conversion (opening one costs far more than a text).
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t reset() {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    return cd_;
  }

 private:
  iconv_t cd_;
};

std::string convert(Converter& converter, std::string_view in, std::string_view replacement, bool from_sjis) {
  if (!converter.ok()) return std::string(in);
  iconv_t cd = converter.reset();
  std::string out;
  out.reserve(in.size() * 2 + 4);
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char buffer[256];
  while (src_left > 0) {
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    const std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (rc != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: replace one input character and go on.
    out.append(replacement);
    std::size_t skip = 1;
    if (!from_sjis) {
      const auto lead = static_cast<unsigned char>(*src);
      skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    }
    if (skip > src_left) skip = src_left;
    src += skip;
    src_left -= skip;
  }
  return out;
}

}  // namespace

std::string to_sjis(std::string_view utf8) {
  thread_local Converter converter("CP932", "UTF-8");
  return convert(converter, utf8, "?", false);
}

std::string to_utf8(std::string_view sjis) {
  thread_local Converter converter("UTF-8", "CP932");
  return convert(converter, sjis, "\xEF\xBF\xBD", true);
}

std::string_view cut_at_char_boundary(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t i = 0;
  while (i < max_bytes) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t width = is_sjis_lead(b) ? 2 : 1;
    if (i + width > max_bytes) break;
    i += width;
  }
  return text.substr(0, i);
}

void to_upper_ascii(std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (is_sjis_lead(b) && i + 1 < text.size()) {
      ++i;  // the trail byte of a double-byte character stays as it is
    } else if (b >= 'a' && b <= 'z') {
      text[i] = static_cast<char>(b - 0x20);
    }
  }
}

}  // namespace pivex::platform
