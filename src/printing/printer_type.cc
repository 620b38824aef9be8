// The -P option: printer command set and the A4 ticket layout.
#include <string>

#include "platform/printer_commands.h"
#include "printing/printer.h"

namespace pivex {

namespace {

using platform::PrinterCommandId;
using platform::code;

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

StatusCode set_printer_type(PrinterSettings& settings, std::string_view value) {
  if (!value.empty() && value.front() == '-') {
    // No printer control: the kanji codes chosen before stay.
    settings.printer_type = PrinterType::None;
    return ST_OK;
  }
  std::string upper(value);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::string_view rest;
  // ESC/P goes by two names: ESCP, and ESC as the usage text spells it.
  if (starts_with(upper, "ESC")) {
    settings.printer_type = PrinterType::EscP;
    settings.kanji_on_code = code(PrinterCommandId::KanjiOn);
    settings.kanji_off_code = code(PrinterCommandId::KanjiOff);
    rest = std::string_view(upper).substr(starts_with(upper, "ESCP") ? 4 : 3);
  } else if (starts_with(upper, "PR201")) {
    settings.printer_type = PrinterType::Pr201;
    settings.kanji_on_code = code(PrinterCommandId::Pr201Kanji);
    settings.kanji_off_code = code(PrinterCommandId::Pr201OneByte);
    rest = std::string_view(upper).substr(5);
  } else {
    return E_ARGUMENT;
  }
  if (rest.empty()) return ST_OK;
  if (rest == "A4") {
    settings.a4_layout = true;
    return ST_OK;
  }
  return E_ARGUMENT;
}

}  // namespace pivex
