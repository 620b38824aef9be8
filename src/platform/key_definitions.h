// The PC-98 key-definition table: what each programmable key sends.
//
// 386 bytes in the layout of the key-definition service for all keys:
//   offset   0  F1..F10            16 bytes each   (definition numbers 0x01..0x0A)
//   offset 160  SHIFT+F1..F10      16 bytes each   (0x0B..0x14)
//   offset 320  ROLL UP, ROLL DOWN, INS, DEL, ↑, ←, →, ↓, HOME/CLR, HELP,
//               SHIFT+HOME/CLR      6 bytes each   (0x15..0x1F)
//
// A function-key definition whose byte 0 is 0xFE holds a five-byte label for
// the function-key line in bytes 1-5 and the code it sends from byte 6 on;
// otherwise the code starts at byte 0 and the label is the code's first five
// bytes. A code ends at the first NUL or at the end of the definition.
//
// The terminal (terminal.h) reads this table for every key pressed and for the
// function-key line, so writing a definition really changes what a key sends.
// A fresh table holds this layer's factory definitions (see the .cc file).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pivex::platform {

inline constexpr std::size_t KEY_TABLE_SIZE = 386;
inline constexpr std::size_t FUNCTION_KEY_DEFINITION_SIZE = 16;
inline constexpr std::size_t EDITING_KEY_DEFINITION_SIZE = 6;

/// Definition numbers of the key-definition service.
enum KeyDefinitionNumber : int {
  KEYDEF_ALL = 0,
  KEYDEF_F1 = 0x01,          // .. KEYDEF_F1 + 9 = F10
  KEYDEF_SHIFT_F1 = 0x0B,    // .. SHIFT+F10 = 0x14
  KEYDEF_ROLL_UP = 0x15,
  KEYDEF_ROLL_DOWN = 0x16,
  KEYDEF_INS = 0x17,
  KEYDEF_DEL = 0x18,
  KEYDEF_UP = 0x19,
  KEYDEF_LEFT = 0x1A,
  KEYDEF_RIGHT = 0x1B,
  KEYDEF_DOWN = 0x1C,
  KEYDEF_HOME_CLR = 0x1D,
  KEYDEF_HELP = 0x1E,
  KEYDEF_SHIFT_HOME_CLR = 0x1F,
};

class KeyDefinitionTable {
 public:
  using Bytes = std::array<std::uint8_t, KEY_TABLE_SIZE>;

  /// A table with the factory definitions.
  KeyDefinitionTable();

  /// The factory definitions (what a machine holds before any program runs).
  static const Bytes& factory_definitions();

  /// Size of the block of a definition number: 386, 16 or 6; 0 for an
  /// unknown number.
  static std::size_t block_size(int number);

  /// Read service: copies the definition(s) of `number` into `buffer`, which
  /// holds `block_size(number)` bytes. Unknown numbers copy nothing.
  void read_definition(int number, std::uint8_t* buffer) const;

  /// Write service: replaces the definition(s) of `number` from `buffer`.
  void write_definition(int number, const std::uint8_t* buffer);

  /// The bytes key `number` (0x01..0x1F) sends.
  std::string code_of(int number) const;

  /// The five-byte label of function key n (1..10) for the function-key line.
  std::string label_of(int n) const;

  const Bytes& bytes() const { return bytes_; }

  /// Counts writes, so that the terminal knows when to redraw the
  /// function-key line.
  unsigned change_count() const { return changes_; }

 private:
  static std::size_t offset_of(int number);
  Bytes bytes_;
  unsigned changes_ = 0;
};

}  // namespace pivex::platform
