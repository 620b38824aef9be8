// Program-wide settings, made once from the command line before the run data
// file is opened and only read afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "platform/printer_commands.h"

namespace pivex {

enum class PrinterType : std::uint16_t { None = 0, EscP = 1, Pr201 = 2 };

struct PrinterSettings {
  PrinterType printer_type = PrinterType::EscP;
  bool a4_layout = false;               // A4 variant of the flash-ticket layouts
  std::string kanji_on_code{platform::code(platform::PrinterCommandId::KanjiOn)};    // ESC K for PR201
  std::string kanji_off_code{platform::code(platform::PrinterCommandId::KanjiOff)};  // ESC H for PR201
};

inline constexpr std::size_t FILE_NAME_LIMIT = 47;   // bytes of -C, -E, -R values
inline constexpr std::size_t TITLE_LIMIT = 93;       // bytes of the -T value
inline constexpr std::size_t KEYWORD_LIMIT = 9;      // -K keeps its first 9 bytes

struct Settings {
  std::string class_file_name = "CLASS.IN";
  std::string entry_file_name = "ENTRY.IN";
  std::string run_data_name = "RUN_DATA";
  std::string title_text;                   // Shift-JIS; empty = the program name "Ｐｉｖｅｘ"
  std::string run_data_keyword = "PIVEX103";
  bool quiet_mode = false;                  // -S
  bool flash_show_times = false;            // -L
  bool machine_is_pc98 = true;              // -N / -V
  PrinterSettings printer;                  // -P
};

}  // namespace pivex
