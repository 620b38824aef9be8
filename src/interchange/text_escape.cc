#include "interchange/text_escape.h"

namespace pivex {
namespace {

// Appends `utf8` to `out` with each special character replaced by
// `special(c)` (or kept when that gives null) and each control character by
// `control` (nothing when empty); runs of plain text go in at once.
template <typename Special>
void append_escaped(std::string& out, std::string_view utf8, std::string_view control, Special special) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b >= 0x20 && b != 0x7F && b != 0xC2 && b != '&' && b != '<' && b != '>' && b != '"' && b != '\'') {
      ++i;  // the common case: nothing to do
      continue;
    }
    const std::size_t n = control_character_at(utf8, i);
    const char* with = n == 0 ? special(utf8[i]) : nullptr;
    if (n == 0 && with == nullptr) {
      ++i;
      continue;
    }
    out.append(utf8.substr(plain, i - plain));
    out += n != 0 ? control : std::string_view(with);
    i += n != 0 ? n : 1;
    plain = i;
  }
  out.append(utf8.substr(plain));
}

template <typename Special>
std::string escaped(std::string_view utf8, std::string_view control, Special special) {
  std::string out;
  out.reserve(utf8.size() + 8);
  append_escaped(out, utf8, control, special);
  return out;
}

const char* html_special(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return nullptr;
  }
}

}  // namespace

std::size_t control_character_at(std::string_view utf8, std::size_t at) {
  const auto b = static_cast<unsigned char>(utf8[at]);
  if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7F) return 1;
  if (b == 0xC2 && at + 1 < utf8.size()) {
    const auto next = static_cast<unsigned char>(utf8[at + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

std::string html_escape(std::string_view utf8) { return escaped(utf8, "", html_special); }

void append_html_escaped(std::string& out, std::string_view utf8) { append_escaped(out, utf8, "", html_special); }

std::string xml_escape(std::string_view utf8) {
  return escaped(utf8, "", [](char c) -> const char* {
    switch (c) {
      case '&': return "&amp;";
      case '<': return "&lt;";
      case '>': return "&gt;";
      case '"': return "&quot;";
      case '\'': return "&apos;";
      default: return nullptr;
    }
  });
}

std::string terminal_text(std::string_view utf8) {
  return escaped(utf8, ".", [](char c) -> const char* { return c == '\t' ? "." : nullptr; });
}

}  // namespace pivex
