// Byte output to the printer with its readiness wait, and the set-up
// sequences of the command sets.
#include "printing/printer.h"

#include <utility>

#include "core/key_codes.h"
#include "platform/printer_commands.h"
#include "platform/printer_port.h"

namespace pivex {

namespace {

using platform::PrinterCommandId;
using platform::code;
using platform::printer_sequence;

// List set-up, ESC/P: initialise; 12 characters per inch; right-hand
// character spacing 1; kanji spacing 4 left and 4 right; left margin 2.
std::string escp_list_setup() {
  std::string s(code(PrinterCommandId::Initialise));
  s += code(PrinterCommandId::Pitch12);
  s += printer_sequence(PrinterCommandId::CharacterSpacing, {1});
  s += printer_sequence(PrinterCommandId::KanjiSpacing, {4, 4});
  s += printer_sequence(PrinterCommandId::LeftMargin, {2});
  return s;
}

// Ticket set-up, ESC/P: initialise; 10 characters per inch; kanji spacing
// 1 and 1 ...
std::string escp_ticket_setup() {
  std::string s(code(PrinterCommandId::Initialise));
  s += code(PrinterCommandId::Pitch10);
  s += printer_sequence(PrinterCommandId::KanjiSpacing, {1, 1});
  return s;
}

// ... then character spacing 0 and tab stops at columns 50 and 74, ended by
// NUL (sent byte by byte, the NULs included).
std::string escp_ticket_tabs() {
  return printer_sequence(PrinterCommandId::CharacterSpacing, {0}) +
         printer_sequence(PrinterCommandId::TabStops, {50, 74, 0});
}

// PR201, both flavours: horizontal tab stops at columns 51 and 76.
std::string pr201_setup() { return std::string(code(PrinterCommandId::Pr201TabStops)) + "051,076."; }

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
  int turns = 0;
  StatusCode result = ST_OK;
  for (;;) {
    if (escape_pressed()) {
      result = ST_PRINT_CANCELLED;
      break;
    }
    if (!port_.is_ready()) {
      note_wait_turn(turns);
      continue;
    }
    if (escape_pressed()) {
      result = ST_PRINT_CANCELLED;
      break;
    }
    if (port_.put_byte(byte)) break;
    note_wait_turn(turns);
  }
  if (turns >= PRINTER_NOTICE_TURNS && wait_notice_) wait_notice_(false);
  return result;
}

// One more turn of the wait for the current byte; from the turn that makes
// the wait long enough on, the operator is shown it (and the clock moves).
void Printer::note_wait_turn(int& turns) {
  if (turns < PRINTER_NOTICE_TURNS) ++turns;
  if (turns >= PRINTER_NOTICE_TURNS && wait_notice_) wait_notice_(true);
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
      if (flavour == SETUP_LISTS) return printer_send(escp_list_setup());
      if (const StatusCode status = printer_send(escp_ticket_setup()); status != ST_OK) return status;
      return printer_send_bytes(escp_ticket_tabs());
    case PrinterType::Pr201:
      return printer_send(pr201_setup());
  }
  return ST_OK;
}

void Printer::end_job() { port_.end_job(); }

}  // namespace pivex
