// The editing rules of the field editor. Every change is made in the field's
// own bytes: typing over a double-byte character leaves a blank in its second
// column, inserting moves the rest of the text right, deleting moves it left
// (the bytes behind the terminator stay as they were), Ctrl-K clears the rest
// of the field to zero bytes.
#include "console/field_edit_model.h"

#include <cstring>

#include "platform/sjis_text.h"

namespace pivex {
namespace {

bool lead(char c) { return platform::is_sjis_lead(static_cast<unsigned char>(c)); }

// Bytes of the character at `s`: 2 for a lead byte with its trail byte.
std::size_t char_size(const char* s) { return lead(s[0]) && s[1] != '\0' ? 2 : 1; }

FieldStep refused() {
  FieldStep step;
  step.bell = true;
  return step;
}

FieldStep ends_with(KeyCode key) {
  FieldStep step;
  step.ends = true;
  step.key = key;
  return step;
}

}  // namespace

bool splits_double_byte(const char* start, std::size_t position) {
  std::size_t i = 0;
  while (i < position && start[i] != '\0') i += lead(start[i]) ? 2 : 1;
  return i > position;
}

FieldEditModel::FieldEditModel(const char* bytes, int width)
    : width_(width < 0 ? 0 : width > FIELD_WIDTH_LIMIT ? FIELD_WIDTH_LIMIT : width) {
  const auto w = static_cast<std::size_t>(width_);
  std::memcpy(bytes_.data(), bytes, w + 1);
  if (std::memchr(bytes_.data(), '\0', w + 1) == nullptr) {
    bytes_[splits_double_byte(bytes_.data(), w) ? w - 1 : w] = '\0';
  }
}

std::string_view FieldEditModel::text() const { return {bytes_.data(), std::strlen(bytes_.data())}; }

void FieldEditModel::copy_to(char* bytes) const {
  std::memcpy(bytes, bytes_.data(), static_cast<std::size_t>(width_) + 1);
}

std::size_t FieldEditModel::rest_size(std::size_t from) const { return std::strlen(bytes_.data() + from); }

FieldStep FieldEditModel::press(KeyCode key) {
  switch (key) {
    case KEY_CR: case KEY_ESC: case KEY_TAB: case KEY_HELP: case KEY_STATION:
      return ends_with(key);
    case KEY_UP: case KEY_CTRL_E:
      return ends_with(KEY_UP);
    case KEY_DOWN: case KEY_CTRL_X:
      return ends_with(KEY_DOWN);
    case KEY_HOME_CLR: case KEY_SHIFT_HOME_CLR: {
      // Home on the first column ends the editing; elsewhere it goes there.
      if (cursor_ == 0) return ends_with(KEY_SHIFT_HOME_CLR);
      FieldStep step;
      step.draw.left_first = cursor_;
      cursor_ = 0;
      return step;
    }
    case KEY_INS:
      insert_ = !insert_;
      return {};
    case KEY_RIGHT: case KEY_CTRL_D:
      return move_right();
    case KEY_LEFT: case KEY_CTRL_S:
      return move_left(false);
    case KEY_BS:
      return move_left(true);
    case KEY_DEL: case KEY_CTRL_G:
      return delete_at_cursor(0);
    case KEY_CTRL_K:
      return delete_to_end();
    default:
      break;
  }
  if (is_function_key_block(key)) return ends_with(key);
  if (is_single_column_key(key)) return type_single(static_cast<char>(key));
  if (is_double_byte_key(key)) return type_double(static_cast<char>(key >> 8), static_cast<char>(key & 0xFF));
  return refused();
}

FieldStep FieldEditModel::type_single(char ch) {
  const std::size_t from = at();
  char* here = bytes_.data() + from;
  FieldStep step;
  if (insert_) {
    const std::size_t r = rest_size(from);
    if (cursor_ + static_cast<int>(r) >= width_) return refused();
    std::memmove(here + 1, here, r + 1);
    *here = ch;
    step.draw.text = bytes(from, r + 1);  // the character and the rest behind it
    step.draw.left_after = static_cast<int>(r);
  } else {
    if (cursor_ >= width_) return refused();
    if (lead(*here)) {
      // Over a double-byte character: its second column becomes a blank.
      here[0] = ch;
      here[1] = ' ';
      step.draw.text = bytes(from, 2);
      step.draw.left_after = 1;
    } else {
      if (*here == '\0') here[1] = '\0';
      *here = ch;
      step.draw.text = bytes(from, 1);
    }
  }
  ++cursor_;
  // A character typed on the last column leaves the cursor on it.
  if (cursor_ == width_) {
    step.draw.left_after += 1;
    --cursor_;
  }
  return step;
}

FieldStep FieldEditModel::type_double(char lead_byte, char trail_byte) {
  const std::size_t from = at();
  char* here = bytes_.data() + from;
  FieldStep step;
  if (insert_) {
    const std::size_t r = rest_size(from);
    if (cursor_ + static_cast<int>(r) + 1 >= width_) return refused();
    std::memmove(here + 2, here, r + 1);
    here[0] = lead_byte;
    here[1] = trail_byte;
    step.draw.text = bytes(from, r + 2);
    step.draw.left_after = static_cast<int>(r);
    cursor_ += 2;
  } else {
    if (cursor_ + 1 >= width_) return refused();
    if (here[0] == '\0' || here[1] == '\0') {
      here[2] = '\0';  // the character ends the text
    } else if (!lead(here[0]) && lead(here[1])) {
      here[2] = ' ';   // the second half of the covered character
    }
    here[0] = lead_byte;
    here[1] = trail_byte;
    cursor_ += 2;
    // A blank behind the character is drawn again (it may be a new one).
    const std::size_t shown = bytes_[at()] == ' ' ? 3 : 2;
    step.draw.text = bytes(from, shown);
    step.draw.left_after = static_cast<int>(shown) - 2;
  }
  if (cursor_ == width_) {
    step.draw.left_after += 2;
    cursor_ -= 2;
  }
  return step;
}

FieldStep FieldEditModel::move_right() {
  const char* here = bytes_.data() + at();
  // The cursor stays on the text and on a character that fits the field.
  if (*here == '\0' || cursor_ >= width_ - 1 || (lead(*here) && cursor_ >= width_ - 2)) return refused();
  const std::size_t n = char_size(here);
  FieldStep step;
  step.draw.text = bytes(at(), n);
  cursor_ += static_cast<int>(n);
  return step;
}

FieldStep FieldEditModel::move_left(bool then_delete) {
  if (cursor_ == 0) return refused();
  int moved = 1;
  --cursor_;
  if (splits_double_byte(bytes_.data(), at())) {
    --cursor_;
    ++moved;
  }
  if (then_delete) return delete_at_cursor(moved);
  FieldStep step;
  step.draw.left_first = moved;
  return step;
}

FieldStep FieldEditModel::delete_at_cursor(int left_first) {
  FieldStep step;
  step.draw.left_first = left_first;
  char* here = bytes_.data() + at();
  if (*here == '\0') return step;
  const std::size_t n = char_size(here);
  const std::size_t rest = std::strlen(here + n);
  std::memmove(here, here + n, rest + 1);
  step.draw.text = bytes(at(), rest);
  step.draw.blanks = static_cast<int>(n);
  step.draw.left_after = static_cast<int>(rest + n);
  return step;
}

FieldStep FieldEditModel::delete_to_end() {
  FieldStep step;
  char* here = bytes_.data() + at();
  if (*here == '\0') return step;
  const std::size_t r = std::strlen(here);
  std::memset(here, 0, r);
  step.draw.cleared = static_cast<int>(r);
  return step;
}

}  // namespace pivex
