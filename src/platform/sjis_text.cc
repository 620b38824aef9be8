#include "platform/sjis_text.h"

#include <iconv.h>

#include <cerrno>

namespace pivex::platform {
namespace {

// Runs iconv over the whole input; an unconvertible or invalid sequence is
// replaced and skipped (`skip` bytes of input), so conversion never fails.
std::string convert(const char* to, const char* from, std::string_view in, std::string_view replacement,
                    bool from_sjis) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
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
  iconv_close(cd);
  return out;
}

}  // namespace

std::string to_sjis(std::string_view utf8) { return convert("CP932", "UTF-8", utf8, "?", false); }

std::string to_utf8(std::string_view sjis) { return convert("UTF-8", "CP932", sjis, "\xEF\xBF\xBD", true); }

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

}  // namespace pivex::platform
