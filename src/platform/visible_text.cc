/*
 * Copies the text, then masks control bytes in place, one for one, so its length is kept.
 */
#include "platform/visible_text.h"

namespace pivex::platform {

void append_visible(std::string& out, std::string_view text) {
  // Masking starts here, so escape sequences already in `out` survive.
  const std::size_t from = out.size();
  out.append(text);
  for (std::size_t i = from; i < out.size(); ++i) {
    if (is_control_byte(static_cast<unsigned char>(out[i]))) out[i] = '.';
  }
}

std::string visible_text(std::string_view text) {
  std::string out;
  append_visible(out, text);
  return out;
}

}  // namespace pivex::platform
