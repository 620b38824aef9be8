// A short text held by value in a fixed array: what the time and text
// routines return, so that two results never share one buffer and nothing
// is allocated. The text is always NUL-terminated and never longer than
// Capacity - 1 bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pivex {

template <std::size_t Capacity>
struct FixedText {
  char data[Capacity] = {};
  std::size_t length = 0;

  const char* c_str() const { return data; }
  std::string_view view() const { return {data, length}; }
  std::string str() const { return std::string(data, length); }
  std::size_t size() const { return length; }

  /// Appends one byte; a byte that does not fit is dropped.
  void push(char c) {
    if (length + 1 < Capacity) {
      data[length++] = c;
      data[length] = '\0';
    }
  }

  bool operator==(std::string_view other) const { return view() == other; }
};

}  // namespace pivex
