/*
 * Holds the key definitions as one flat byte table and works out where each definition number lies
 * in it. `block_size` decides whether a number is known, and reads, writes and code lookups ask it
 * before they use `offset_of`. A new table starts as a copy of the factory bytes, and later writes
 * change only that copy.
 */
#include "platform/key_definitions.h"

#include <algorithm>
#include <cstring>

namespace pivex::platform {
namespace {

constexpr std::size_t kShiftFunctionOffset = 10 * FUNCTION_KEY_DEFINITION_SIZE;
// The blocks add up to the table size: 20 * 16 = 320, and 11 editing keys of 6 bytes bring it to
// 386.
constexpr std::size_t kEditingOffset = 20 * FUNCTION_KEY_DEFINITION_SIZE;

void put(KeyDefinitionTable::Bytes& t, std::size_t offset, std::string_view bytes) {
  std::copy(bytes.begin(), bytes.end(), t.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The definitions a machine holds before any program changes them: function
// keys labelled "f1".."f10" (shifted: "F1".."F10") sending ESC and a capital
// letter, the editing keys sending control codes. None of them is a key of
// this system's key reader, which is why the system programs its own.
KeyDefinitionTable::Bytes make_factory() {
  // Zero-filled, so that each code put in below is already ended by a NUL.
  KeyDefinitionTable::Bytes t{};
  static constexpr char kFunctionLetters[] = "STUVWEJPQZ";
  static constexpr char kShiftLetters[] = "ABCDFGHIKL";
  for (int n = 1; n <= 10; ++n) {
    const std::size_t at = static_cast<std::size_t>(n - 1) * FUNCTION_KEY_DEFINITION_SIZE;
    std::string label = (n < 10 ? " f" : "f") + std::to_string(n);
    // Pads to the five label bytes: key 3 gives " f3  " and key 10 gives "f10  ".
    label.resize(5, ' ');
    t[at] = 0xFE;
    put(t, at + 1, label);
    t[at + 6] = 0x1B;
    // F1 thus sends ESC 'S', and shifted, below, ESC 'A'.
    t[at + 7] = static_cast<std::uint8_t>(kFunctionLetters[n - 1]);
    std::string shift_label = (n < 10 ? " F" : "F") + std::to_string(n);
    shift_label.resize(5, ' ');
    t[kShiftFunctionOffset + at] = 0xFE;
    put(t, kShiftFunctionOffset + at + 1, shift_label);
    t[kShiftFunctionOffset + at + 6] = 0x1B;
    t[kShiftFunctionOffset + at + 7] = static_cast<std::uint8_t>(kShiftLetters[n - 1]);
  }
  // ROLL UP, ROLL DOWN, INS, DEL, up, left, right, down, HOME/CLR, HELP, SHIFT+HOME/CLR
  static constexpr std::uint8_t kEditing[11][2] = {
      {0x1E, 0}, {0x1F, 0}, {0x1B, 'P'}, {0x7F, 0}, {0x0B, 0}, {0x08, 0},
      {0x0C, 0}, {0x0A, 0}, {0x1A, 0},   {0x1B, '?'}, {0x1E, 0}};
  for (std::size_t k = 0; k < 11; ++k) {
    t[kEditingOffset + k * EDITING_KEY_DEFINITION_SIZE] = kEditing[k][0];
    t[kEditingOffset + k * EDITING_KEY_DEFINITION_SIZE + 1] = kEditing[k][1];
  }
  return t;
}

}  // namespace

const KeyDefinitionTable::Bytes& KeyDefinitionTable::factory_definitions() {
  static const Bytes kFactory = make_factory();
  return kFactory;
}

KeyDefinitionTable::KeyDefinitionTable() : bytes_(factory_definitions()) {}

std::size_t KeyDefinitionTable::block_size(int number) {
  if (number == KEYDEF_ALL) return KEY_TABLE_SIZE;
  if (number >= KEYDEF_F1 && number <= 0x14) return FUNCTION_KEY_DEFINITION_SIZE;
  if (number >= KEYDEF_ROLL_UP && number <= KEYDEF_SHIFT_HOME_CLR) return EDITING_KEY_DEFINITION_SIZE;
  return 0;
}

// Expects a number that `block_size` knows. 0x0B gives 10 * 16 = 160; 0x17 gives 320 + 2 * 6 =
// 332.
std::size_t KeyDefinitionTable::offset_of(int number) {
  if (number == KEYDEF_ALL) return 0;
  if (number <= 0x14) return static_cast<std::size_t>(number - 1) * FUNCTION_KEY_DEFINITION_SIZE;
  return kEditingOffset + static_cast<std::size_t>(number - KEYDEF_ROLL_UP) * EDITING_KEY_DEFINITION_SIZE;
}

void KeyDefinitionTable::read_definition(int number, std::uint8_t* buffer) const {
  const std::size_t size = block_size(number);
  if (size == 0) return;
  std::memcpy(buffer, bytes_.data() + offset_of(number), size);
}

void KeyDefinitionTable::write_definition(int number, const std::uint8_t* buffer) {
  const std::size_t size = block_size(number);
  if (size == 0) return;
  std::memcpy(bytes_.data() + offset_of(number), buffer, size);
  // Goes up once per accepted call, whether one key or the whole table was written and even if the
  // bytes are the same.
  ++changes_;
}

std::string KeyDefinitionTable::code_of(int number) const {
  const std::size_t size = block_size(number);
  if (size == 0 || number == KEYDEF_ALL) return {};
  const std::uint8_t* d = bytes_.data() + offset_of(number);
  std::size_t begin = 0;
  // Only function keys carry a label; in a six-byte editing definition 0xFE is an ordinary code
  // byte.
  if (size == FUNCTION_KEY_DEFINITION_SIZE && d[0] == 0xFE) begin = 6;
  std::string code;
  // The size bound matters when no NUL is present: a labelled key then sends 10 bytes, an
  // unlabelled one 16.
  for (std::size_t i = begin; i < size && d[i] != 0; ++i) code.push_back(static_cast<char>(d[i]));
  return code;
}

std::string KeyDefinitionTable::label_of(int n) const {
  if (n < 1 || n > 10) return {};
  const std::uint8_t* d = bytes_.data() + offset_of(KEYDEF_F1 + n - 1);
  std::string label;
  const std::size_t begin = d[0] == 0xFE ? 1 : 0;
  for (std::size_t i = begin; i < begin + 5; ++i) {
    const auto b = d[i];
    // Control bytes become blanks to keep the label five columns wide: an unlabelled ESC 'S'
    // followed by NULs shows as " S   ".
    label.push_back(b < 0x20 || b == 0x7F ? ' ' : static_cast<char>(b));
  }
  return label;
}

}  // namespace pivex::platform
