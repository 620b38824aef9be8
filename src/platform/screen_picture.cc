#include "platform/screen_picture.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace pivex::platform {
namespace {

// The numbers of a sequence, -1 for one left out. A sequence is taken at 33
// bytes at the most, so it never holds more than 32 of them.
struct Parameters {
  std::array<int, 32> value;  // the first `count` are set
  std::size_t count = 0;
  std::size_t size() const { return count; }
  int operator[](std::size_t i) const { return value[i]; }
};

Parameters parameters(std::string_view text) {
  Parameters p;
  int value = -1;
  const auto keep = [&p](int v) {
    if (p.count < p.value.size()) p.value[p.count++] = v;
  };
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      if (value > 9999) value = 9999;
    } else if (c == ';') {
      keep(value);
      value = -1;
    }
  }
  keep(value);
  return p;
}

int param_or(const Parameters& p, std::size_t i, int fallback) {
  return i < p.size() && p[i] >= 0 ? p[i] : fallback;
}

}  // namespace

void ScreenPicture::clear() {
  for (auto& r : cells_) r.fill(ScreenCell{' ', attribute_});
  cursor_row_ = 1;
  cursor_column_ = 1;
}

const ScreenCell& ScreenPicture::cell(int row, int column) const {
  row = std::clamp(row, 1, SCREEN_ROWS);
  column = std::clamp(column, 1, SCREEN_COLUMNS);
  return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

std::string ScreenPicture::row(int r) const { return text_at(r, 1, SCREEN_COLUMNS); }

std::string ScreenPicture::text_at(int r, int column, int width) const {
  std::string out;
  if (r < 1 || r > SCREEN_ROWS) return out;
  for (int c = std::max(column, 1); c < column + width && c <= SCREEN_COLUMNS; ++c)
    out.push_back(static_cast<char>(cell(r, c).byte));
  return out;
}

void ScreenPicture::line_feed() {
  if (cursor_row_ < SCREEN_ROWS) {
    ++cursor_row_;
    return;
  }
  std::rotate(cells_.begin(), cells_.begin() + 1, cells_.end());
  cells_.back().fill(ScreenCell{' ', attribute_});
}

void ScreenPicture::put(unsigned char byte) {
  if (cursor_column_ > SCREEN_COLUMNS) {
    cursor_column_ = 1;
    line_feed();
  }
  auto& c = cells_[static_cast<std::size_t>(cursor_row_ - 1)][static_cast<std::size_t>(cursor_column_ - 1)];
  c.byte = byte;
  c.attribute = attribute_;
  ++cursor_column_;
}

void ScreenPicture::save_cursor() {
  saved_row_ = cursor_row_;
  saved_column_ = cursor_column_;
  saved_attribute_ = attribute_;
}

void ScreenPicture::restore_cursor() {
  cursor_row_ = saved_row_;
  cursor_column_ = saved_column_;
  attribute_ = saved_attribute_;
}

void ScreenPicture::apply_sequence() {
  // sequence_ holds ESC and everything after it, complete.
  if (sequence_.size() < 2) return;
  if (sequence_[1] != '[') {
    // ESC 7 and ESC 8: the terminal's own save and restore, the form the
    // console's ESC [ s and ESC [ u go out in. Other escapes change no cell.
    if (sequence_[1] == '7') save_cursor();
    if (sequence_[1] == '8') restore_cursor();
    return;
  }
  const char final = sequence_.back();
  std::string_view body(sequence_);
  body = body.substr(2, body.size() - 3);
  const bool private_pc98 = !body.empty() && body[0] == '>';
  const bool private_dec = !body.empty() && body[0] == '?';
  const auto p = parameters(private_pc98 || private_dec ? body.substr(1) : body);
  auto erase = [&](int row, int from, int to) {
    auto& r = cells_[static_cast<std::size_t>(row - 1)];
    for (int c = from; c <= to; ++c) r[static_cast<std::size_t>(c - 1)] = ScreenCell{' ', attribute_};
  };
  if (private_pc98 || private_dec) {
    const int n = param_or(p, 0, 0);
    const bool set = final == 'h';
    if (private_pc98 && n == 5) cursor_visible_ = !set;
    if (private_pc98 && n == 1) function_key_line_shown_ = !set;
    if (private_dec && n == 25) cursor_visible_ = set;
    return;
  }
  switch (final) {
    case 'H':
    case 'f':
      cursor_row_ = std::clamp(param_or(p, 0, 1), 1, SCREEN_ROWS);
      cursor_column_ = std::clamp(param_or(p, 1, 1), 1, SCREEN_COLUMNS);
      break;
    case 'm':
      attribute_ = param_or(p, p.size() - 1, 0);
      break;
    case 'J':
      if (param_or(p, 0, 0) == 2) {
        clear();
      } else if (param_or(p, 0, 0) == 0) {
        erase(cursor_row_, std::min(cursor_column_, SCREEN_COLUMNS), SCREEN_COLUMNS);
        for (int r = cursor_row_ + 1; r <= SCREEN_ROWS; ++r) erase(r, 1, SCREEN_COLUMNS);
      }
      break;
    case 'K': {
      const int mode = param_or(p, 0, 0);
      const int col = std::min(cursor_column_, SCREEN_COLUMNS);
      if (mode == 0) erase(cursor_row_, col, SCREEN_COLUMNS);
      if (mode == 1) erase(cursor_row_, 1, col);
      if (mode == 2) erase(cursor_row_, 1, SCREEN_COLUMNS);
      break;
    }
    case 'D':
      cursor_column_ = std::max(1, std::min(cursor_column_, SCREEN_COLUMNS + 1) - std::max(1, param_or(p, 0, 1)));
      break;
    case 'C':
      cursor_column_ = std::min(SCREEN_COLUMNS, cursor_column_ + std::max(1, param_or(p, 0, 1)));
      break;
    case 'A':
      cursor_row_ = std::max(1, cursor_row_ - std::max(1, param_or(p, 0, 1)));
      break;
    case 'B':
      cursor_row_ = std::min(SCREEN_ROWS, cursor_row_ + std::max(1, param_or(p, 0, 1)));
      break;
    case 's':
      save_cursor();
      break;
    case 'u':
      restore_cursor();
      break;
    default:
      break;
  }
}

void ScreenPicture::feed(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char ch = bytes[i];
    const auto b = static_cast<unsigned char>(ch);
    // A run of text within the row: straight into the cells.
    if (sequence_.empty() && b >= 0x20 && b != 0x7F && cursor_column_ <= SCREEN_COLUMNS) {
      auto& row = cells_[static_cast<std::size_t>(cursor_row_ - 1)];
      std::size_t j = i;
      while (j < bytes.size() && cursor_column_ <= SCREEN_COLUMNS) {
        const auto c = static_cast<unsigned char>(bytes[j]);
        if (c < 0x20 || c == 0x7F) break;
        row[static_cast<std::size_t>(cursor_column_ - 1)] = ScreenCell{c, attribute_};
        ++cursor_column_;
        ++j;
      }
      i = j - 1;
      continue;
    }
    if (!sequence_.empty()) {
      sequence_.push_back(ch);
      const bool csi = sequence_.size() >= 2 && sequence_[1] == '[';
      const bool done = csi ? (sequence_.size() > 2 && b >= 0x40 && b <= 0x7E) : sequence_.size() == 2;
      if (done || sequence_.size() > 32) {
        if (done) apply_sequence();
        sequence_.clear();
      }
      continue;
    }
    switch (b) {
      case 0x1B:
        sequence_.push_back(ch);
        break;
      case 0x07:
        ++bells_;
        break;
      case 0x08:
        cursor_column_ = std::max(1, std::min(cursor_column_, SCREEN_COLUMNS + 1) - 1);
        break;
      case 0x0D:
        cursor_column_ = 1;
        break;
      case 0x0A:  // a new line, as text output ends its lines
        cursor_column_ = 1;
        line_feed();
        break;
      default:
        if (b >= 0x20) put(b);
        break;
    }
  }
}

}  // namespace pivex::platform
