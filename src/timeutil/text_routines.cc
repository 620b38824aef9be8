/*
 * Shift-JIS text is walked here one whole character at a time, so a trail byte is not tested as if
 * it were a character of its own. The cutting and skipping functions share one scanner and differ
 * only in the condition that stops it; the field reader runs its own loop with the same step
 * length. A NUL byte ends a text just as its size does. The full-width conversions build
 * fixed-size results by pushing lead and trail bytes in that order.
 */
#include "timeutil/text_routines.h"

#include <cstdint>
#include <cstring>

#include "platform/sjis_text.h"

namespace pivex {
namespace {

// Full-width Shift-JIS forms of the ASCII signs 0x20..0x2F, 0x3A..0x40,
// 0x5B..0x60 and 0x7B..0x7E; digits and letters follow a formula.
std::uint16_t full_width_of(unsigned char c) {
  // Each range needs its own base because the codes are not contiguous: 'Z' gives 0x8279, while
  // 'a' starts at 0x8281.
  if (c >= '0' && c <= '9') return static_cast<std::uint16_t>(0x824F + (c - '0'));
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint16_t>(0x8260 + (c - 'A'));
  if (c >= 'a' && c <= 'z') return static_cast<std::uint16_t>(0x8281 + (c - 'a'));
  switch (c) {
    case ' ': return 0x8140;
    case '!': return 0x8149;
    case '"': return 0x8168;
    case '#': return 0x8194;
    case '$': return 0x8190;
    case '%': return 0x8193;
    case '&': return 0x8195;
    case '\'': return 0x8166;
    case '(': return 0x8169;
    case ')': return 0x816A;
    case '*': return 0x8196;
    case '+': return 0x817B;
    case ',': return 0x8143;
    case '-': return 0x817C;
    case '.': return 0x8144;
    case '/': return 0x815E;
    case ':': return 0x8146;
    case ';': return 0x8147;
    case '<': return 0x8183;
    case '=': return 0x8181;
    case '>': return 0x8184;
    case '?': return 0x8148;
    case '@': return 0x8197;
    case '[': return 0x816D;
    case '\\': return 0x818F;
    case ']': return 0x816E;
    case '^': return 0x814F;
    case '_': return 0x8151;
    case '`': return 0x8165;
    case '{': return 0x816F;
    case '|': return 0x8162;
    case '}': return 0x8170;
    case '~': return 0x8150;
    default: return 0x8148;  // not printable ASCII: full-width "？"
  }
}

constexpr std::uint16_t kFullWidthSpace = 0x8140;

// The size test must come first, since it keeps text[i] from being read past the view.
bool at_end(std::string_view text, std::size_t i) { return i >= text.size() || text[i] == '\0'; }

// Length of the character at `i`: 2 for a lead byte with a following byte,
// otherwise 1.
std::size_t char_length(std::string_view text, std::size_t i) {
  // The trail byte's value is not checked here, only that one exists. A lead byte at the very end
  // counts as 1, so a scan cannot step beyond the text.
  return platform::is_sjis_lead(static_cast<unsigned char>(text[i])) && !at_end(text, i + 1) ? 2 : 1;
}

bool is_full_width_space(std::string_view text, std::size_t i) {
  // The length test comes first because it guarantees that text[i + 1] exists.
  return char_length(text, i) == 2 && static_cast<unsigned char>(text[i]) == (kFullWidthSpace >> 8) &&
         static_cast<unsigned char>(text[i + 1]) == (kFullWidthSpace & 0xFF);
}

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Position of the first character for which `stop` holds, or the end.
template <typename Stop>
std::size_t find_char(std::string_view text, Stop stop) {
  // The end is tested before `stop`, so a condition may read text[i] without checking it. The
  // result never exceeds text.size().
  std::size_t i = 0;
  while (!at_end(text, i) && !stop(text, i)) i += char_length(text, i);
  return i;
}

std::size_t line_end_position(std::string_view text) {
  return find_char(text, [](std::string_view t, std::size_t i) {
    return char_length(t, i) == 1 && (t[i] == '!' || t[i] == '\n' || t[i] == '\r');
  });
}

std::size_t blank_position(std::string_view text) {
  return find_char(text, [](std::string_view t, std::size_t i) {
    return (char_length(t, i) == 1 && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ||
           is_full_width_space(t, i);
  });
}

void push_pair(FullWidthText& out, std::uint16_t code) {
  out.push(static_cast<char>(code >> 8));
  out.push(static_cast<char>(code & 0xFF));
}

}  // namespace

FullWidthNumber full_width_number(int n) {
  FullWidthNumber out;
  auto digit = [&out](int d) {
    const std::uint16_t code = static_cast<std::uint16_t>(0x824F + d);
    out.push(static_cast<char>(code >> 8));
    out.push(static_cast<char>(code & 0xFF));
  };
  if (n >= 0 && n <= 9) {
    // Example: 42 gives the codes 0x8253 and 0x8251, four bytes in all.
    digit(n);
  } else if (n >= 10 && n <= 99) {
    digit(n / 10);
    digit(n % 10);
  } else {
    out.push('\x82');
    out.push('\x98');
    out.push('\x82');
    out.push('\x98');
  }
  return out;
}

FullWidthText to_full_width(std::string_view text, std::size_t width) {
  FullWidthText out;
  std::size_t i = 0;
  // Room for a whole pair is required before each step, so the limit cannot split a character.
  while (!at_end(text, i) && out.size() + 2 <= FULL_WIDTH_LIMIT) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A lead byte with an unsuitable follower falls through: it alone becomes "？", and the
    // follower is converted on its own in the next round.
    if (char_length(text, i) == 2 && platform::is_sjis_trail(static_cast<unsigned char>(text[i + 1]))) {
      out.push(text[i]);
      out.push(text[i + 1]);
      i += 2;
      continue;
    }
    push_pair(out, full_width_of(c));
    ++i;
  }
  // The width counts bytes, not characters: "AB" with width 10 gives four bytes and six spaces.
  const std::size_t target = width > FULL_WIDTH_LIMIT ? FULL_WIDTH_LIMIT : width;
  while (out.size() < target) out.push(' ');
  return out;
}

void cut_line_end(std::string& text) { text.resize(line_end_position(text)); }
// Needs a writable, NUL-terminated text. With no line end found, the write merely replaces the
// existing terminator.
void cut_line_end(char* text) { text[line_end_position(text)] = '\0'; }

void cut_at_blank(std::string& text) { text.resize(blank_position(text)); }
void cut_at_blank(char* text) { text[blank_position(text)] = '\0'; }

std::size_t skip_blanks(std::string_view text) {
  return find_char(text, [](std::string_view t, std::size_t i) {
    return !((char_length(t, i) == 1 && is_ascii_space(t[i])) || is_full_width_space(t, i));
  });
}

std::size_t next_field(std::string_view text, std::string& field) {
  // Cleared before reading, so `text` must not be a view into `field`. For ",b" the field stays
  // empty and the result is 1.
  field.clear();
  std::size_t i = 0;
  while (!at_end(text, i) && text[i] != ',') {
    const std::size_t n = char_length(text, i);
    field.append(text.substr(i, n));
    i += n;
  }
  if (!at_end(text, i)) ++i;  // past the ","
  return i;
}

}  // namespace pivex
