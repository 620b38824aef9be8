// The single-line field editor. The screen is kept in step by writing
// characters, blanks and backspaces only; the cursor p is always on the first
// byte of a character or on the terminator.
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "platform/sjis_text.h"

namespace pivex {
namespace {

bool lead(char c) { return platform::is_sjis_lead(static_cast<unsigned char>(c)); }

// Bytes of the character at `s`: 2 for a lead byte with its trail byte.
std::size_t char_size(const char* s) { return lead(s[0]) && s[1] != '\0' ? 2 : 1; }

bool is_single_byte_char(KeyCode k) { return k <= 0xFF && ((k >= 0x20 && k <= 0x7E) || (k >= 0xA1 && k <= 0xDF)); }

bool is_double_byte_char(KeyCode k) { return platform::is_sjis_lead(static_cast<unsigned char>(k >> 8)); }

}  // namespace

bool Console::splits_double_byte(const char* start, std::size_t position) {
  std::size_t i = 0;
  while (i < position && start[i] != '\0') i += lead(start[i]) ? 2 : 1;
  return i > position;
}

KeyCode Console::edit_field(char* buffer, int width) {
  bool insert = false;
  blank_field(width);
  if (width >= 0 && std::strlen(buffer) > static_cast<std::size_t>(width)) {
    const auto w = static_cast<std::size_t>(width);
    buffer[splits_double_byte(buffer, w) ? w - 1 : w] = '\0';
  }
  const std::size_t initial = std::strlen(buffer);
  if (initial > 0) {
    write(std::string_view(buffer, initial));
    cursor_left(static_cast<int>(initial));
  }
  int p = 0;
  auto backspaces = [this](std::size_t n) {
    if (n > 0) write_control(std::string(n, '\b'));
  };
  for (;;) {
    const KeyCode k = read_key();
    switch (k) {
      case KEY_CR: case KEY_ESC: case KEY_TAB: case KEY_HELP:
        return k;
      case KEY_UP: case KEY_CTRL_E:
        return KEY_UP;
      case KEY_DOWN: case KEY_CTRL_X:
        return KEY_DOWN;
      default:
        break;
    }
    if (k >= 0x170 && k <= 0x17F) return k;
    char* at = buffer + p;
    if (k == KEY_HOME_CLR || k == KEY_SHIFT_HOME_CLR) {
      if (p == 0) return KEY_SHIFT_HOME_CLR;
      backspaces(static_cast<std::size_t>(p));
      p = 0;
    } else if (is_single_byte_char(k)) {
      const char ch = static_cast<char>(k);
      bool typed = false;
      if (insert) {
        const std::size_t r = std::strlen(at);
        if (p + static_cast<int>(r) >= width) {
          bell();
        } else {
          write(std::string_view(&ch, 1));
          write(std::string_view(at, r));
          backspaces(r);
          std::memmove(at + 1, at, r + 1);
          *at = ch;
          ++p;
          typed = true;
        }
      } else if (p >= width) {
        bell();
      } else {
        write(std::string_view(&ch, 1));
        if (lead(*at)) {
          at[0] = ch;
          at[1] = ' ';
          write(" ");
          write_control("\b");
        } else {
          if (*at == '\0') at[1] = '\0';
          *at = ch;
        }
        ++p;
        typed = true;
      }
      if (typed && p == width) {
        write_control("\b");
        --p;
      }
    } else if (is_double_byte_char(k)) {
      const char pair[2] = {static_cast<char>(k >> 8), static_cast<char>(k & 0xFF)};
      bool typed = false;
      if (insert) {
        const std::size_t r = std::strlen(at);
        if (p + static_cast<int>(r) + 1 >= width) {
          bell();
        } else {
          write(std::string_view(pair, 2));
          write(std::string_view(at, r));
          backspaces(r);
          std::memmove(at + 2, at, r + 1);
          at[0] = pair[0];
          at[1] = pair[1];
          p += 2;
          typed = true;
        }
      } else if (p + 1 >= width) {
        bell();
      } else {
        if (at[0] == '\0' || at[1] == '\0') {
          at[2] = '\0';
        } else if (!lead(at[0]) && lead(at[1])) {
          at[2] = ' ';  // the second half of the covered character
        }
        at[0] = pair[0];
        at[1] = pair[1];
        write(std::string_view(pair, 2));
        p += 2;
        if (buffer[p] == ' ') {
          write(" ");
          write_control("\b");
        }
        typed = true;
      }
      if (typed && p == width) {
        write_control("\b\b");
        p -= 2;
      }
    } else if (k == KEY_INS) {
      insert = !insert;
    } else if (k == KEY_RIGHT || k == KEY_CTRL_D) {
      if (*at == '\0' || p >= width - 1 || (lead(*at) && p >= width - 2)) {
        bell();
      } else {
        const std::size_t n = char_size(at);
        write(std::string_view(at, n));
        p += static_cast<int>(n);
      }
    } else if (k == KEY_LEFT || k == KEY_CTRL_S || k == KEY_BS) {
      if (p == 0) {
        bell();
      } else {
        --p;
        write_control("\b");
        if (splits_double_byte(buffer, static_cast<std::size_t>(p))) {
          --p;
          write_control("\b");
        }
        if (k == KEY_BS) goto delete_at_cursor;
      }
    } else if (k == KEY_DEL || k == KEY_CTRL_G) {
    delete_at_cursor:
      at = buffer + p;
      if (*at != '\0') {
        const std::size_t n = char_size(at);
        const std::size_t rest = std::strlen(at + n);
        write(std::string_view(at + n, rest));
        write(n == 2 ? "  " : " ");
        std::memmove(at, at + n, rest + 1);
        backspaces(rest + n);
      }
    } else if (k == KEY_CTRL_K) {
      if (*at != '\0') {
        const std::size_t r = std::strlen(at);
        blank_field(static_cast<int>(r));
        std::memset(at, 0, r);
      }
    } else {
      bell();
    }
    flush();
  }
}

KeyCode Console::edit_text_at(int row, int column, char* buffer, int width) {
  set_attribute(0);
  move_to(row, column);
  return edit_field(buffer, width);
}

KeyCode Console::edit_text_at(int row, int column, std::string& text, int width) {
  if (width > FIELD_WIDTH_LIMIT) width = FIELD_WIDTH_LIMIT;
  if (width < 0) width = 0;
  char buffer[FIELD_WIDTH_LIMIT + 2] = {};
  const std::string_view start = platform::cut_at_char_boundary(text, static_cast<std::size_t>(width));
  std::memcpy(buffer, start.data(), start.size());
  const KeyCode key = edit_text_at(row, column, buffer, width);
  text.assign(buffer);
  return key;
}

KeyCode Console::edit_number_at(int row, int column, std::int16_t& value, int width) {
  if (width > 31) width = 31;
  move_to(row, column);
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  const KeyCode key = edit_field(text, width);
  const char* s = text;
  while (*s == ' ' || (*s >= 0x09 && *s <= 0x0D)) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  unsigned result = 0;
  while (*s >= '0' && *s <= '9') result = (result * 10 + static_cast<unsigned>(*s++ - '0')) & 0xFFFF;
  if (negative) result = (0x10000 - result) & 0xFFFF;
  value = static_cast<std::int16_t>(static_cast<std::uint16_t>(result));
  return key;
}

}  // namespace pivex
