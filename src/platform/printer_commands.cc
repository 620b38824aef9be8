// The printer command table: its order checked at compile time, and the
// decoder's look-up by the first two bytes.
#include "platform/printer_commands.h"

#include <array>

namespace pivex::platform {

namespace {

constexpr bool table_in_id_order() {
  for (std::size_t i = 0; i < std::size(PRINTER_COMMANDS); ++i) {
    if (static_cast<std::size_t>(PRINTER_COMMANDS[i].id) != i) return false;
    const std::string_view c = PRINTER_COMMANDS[i].code;
    if (c.empty() || c.size() > 2) return false;
  }
  return true;
}
static_assert(table_in_id_order(), "PRINTER_COMMANDS is in the order of PrinterCommandId");

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kFs = 0x1C;

// Index of the commands by their bytes: one-byte codes by the byte, ESC
// and FS commands by their second byte. 0xFF: no command.
struct Index {
  std::array<std::uint8_t, 256> single{};
  std::array<std::uint8_t, 256> esc{};
  std::array<std::uint8_t, 256> fs{};
};

constexpr Index make_index() {
  Index index;
  index.single.fill(0xFF);
  index.esc.fill(0xFF);
  index.fs.fill(0xFF);
  for (std::size_t i = 0; i < std::size(PRINTER_COMMANDS); ++i) {
    const std::string_view c = PRINTER_COMMANDS[i].code;
    const auto first = static_cast<std::uint8_t>(c[0]);
    if (c.size() == 1) {
      index.single[first] = static_cast<std::uint8_t>(i);
    } else if (first == kEsc) {
      index.esc[static_cast<std::uint8_t>(c[1])] = static_cast<std::uint8_t>(i);
    } else if (first == kFs) {
      index.fs[static_cast<std::uint8_t>(c[1])] = static_cast<std::uint8_t>(i);
    }
  }
  return index;
}

constexpr Index kIndex = make_index();

}  // namespace

std::string printer_sequence(PrinterCommandId id, std::initializer_list<std::uint8_t> parameters) {
  std::string out(code(id));
  for (std::uint8_t p : parameters) out.push_back(static_cast<char>(p));
  return out;
}

const PrinterCommand* find_printer_command(std::string_view bytes) {
  if (bytes.empty()) return nullptr;
  const auto first = static_cast<std::uint8_t>(bytes[0]);
  std::uint8_t i = 0xFF;
  if (first == kEsc || first == kFs) {
    if (bytes.size() < 2) return nullptr;
    const auto second = static_cast<std::uint8_t>(bytes[1]);
    i = first == kEsc ? kIndex.esc[second] : kIndex.fs[second];
  } else {
    i = kIndex.single[first];
  }
  return i == 0xFF ? nullptr : &PRINTER_COMMANDS[i];
}

}  // namespace pivex::platform
