// Byte output to the printer with its readiness wait, and the set-up
// sequences of the command sets.
#include "printing/printer.h"

#include <utility>

#include "core/key_codes.h"
#include "platform/printer_port.h"

namespace pivex {

namespace {

using namespace std::string_view_literals;

// List set-up, ESC/P: initialise; 12 characters per inch; right-hand
// character spacing 1; kanji spacing 4 left and 4 right; left margin 2.
constexpr std::string_view kEscpListSetup = "\x1B\x40\x1B\x4D\x1B\x20\x01\x1C\x53\x04\x04\x1B\x6C\x02"sv;
// Ticket set-up, ESC/P: initialise; 10 characters per inch; kanji spacing
// 1 and 1 ...
constexpr std::string_view kEscpTicketSetup = "\x1B\x40\x1B\x50\x1C\x53\x01\x01"sv;
// ... then character spacing 0 and tab stops at columns 50 and 74, ended by
// NUL (sent byte by byte, the NULs included).
constexpr std::string_view kEscpTicketTabs = "\x1B\x20\x00\x1B\x44\x32\x4A\x00"sv;
// PR201, both flavours: horizontal tab stops at columns 51 and 76.
constexpr std::string_view kPr201Setup = "\x1B\x28" "051,076."sv;

}  // namespace

Printer::Printer(const Settings& settings, platform::PrinterPort& port, KeyPoll poll_key)
    : settings_(settings), port_(port), poll_key_(std::move(poll_key)) {
  buffer_.reserve(PRINTER_BUFFER_SIZE);
}

const PrinterSettings& Printer::printer_settings() const { return settings_.printer; }

bool Printer::escape_pressed() {
  // The poll consumes the key it finds; keys other than ESC are lost.
  return poll_key_ && poll_key_() == KEY_ESC;
}

StatusCode Printer::printer_put_byte(std::uint8_t byte) {
  // Both BIOS families come down to the same loop on the port: on a PC-98
  // the status call (ready bit) then the print call (ready and no time-out);
  // on an AT compatible the status call (not busy) then the print call (no
  // time-out). The keyboard is polled before each call, so ESC ends the
  // wait whatever the machine; the wait itself has no time limit.
  for (;;) {
    if (escape_pressed()) return ST_PRINT_CANCELLED;
    if (!port_.is_ready()) continue;
    if (escape_pressed()) return ST_PRINT_CANCELLED;
    if (port_.put_byte(byte)) return ST_OK;
  }
}

StatusCode Printer::printer_send(std::string_view text) {
  for (char c : text) {
    if (c == '\0') break;
    const StatusCode status = printer_put_byte(static_cast<std::uint8_t>(c));
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

StatusCode Printer::printer_send_bytes(std::string_view bytes) {
  for (char c : bytes) {
    const StatusCode status = printer_put_byte(static_cast<std::uint8_t>(c));
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

StatusCode Printer::printer_send_text(std::string_view text) {
  buffer_.clear();
  sjis_to_printer_text(buffer_, text, KANJI_OFF, settings_.printer);
  return printer_send(buffer_);
}

StatusCode Printer::printer_setup(int flavour) {
  switch (settings_.printer.printer_type) {
    case PrinterType::None:
      return ST_OK;
    case PrinterType::EscP:
      if (flavour == SETUP_LISTS) return printer_send(kEscpListSetup);
      if (const StatusCode status = printer_send(kEscpTicketSetup); status != ST_OK) return status;
      return printer_send_bytes(kEscpTicketTabs);
    case PrinterType::Pr201:
      return printer_send(kPr201Setup);
  }
  return ST_OK;
}

void Printer::end_job() { port_.end_job(); }

}  // namespace pivex
