// Printer control: the printer type chosen on the command line, the set-up
// sequences, Shift-JIS to JIS conversion for kanji mode, and byte output with
// its wait for readiness and the ESC cancel.
//
// The printer is driven byte by byte through the printer port
// (platform/printer_port.h), which keeps each printout in memory and writes
// it in whole blocks while the operator goes on. Every byte waits until the
// port takes it; the keyboard is polled inside the wait, and ESC ends it
// with ST_PRINT_CANCELLED. There is no time limit: a switched-off printer is
// waited for until it comes back or the operator presses ESC; a wait that
// lasts is shown through the wait notice.
//
// PRINTOUTS THAT FAIL
//   A printout the print command did not print is never lost in silence:
//   it is kept (its bytes and what it was), journalled (PRINT_FAILED), and
//   the message line says so once (`take_failure_notice`); the finish
//   screen's F2 prints every kept printout again (`print_kept_jobs`,
//   journalled as REPRINT).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "core/status_codes.h"
#include "journal/journal.h"

namespace pivex {

namespace platform {
class PrinterPort;
}

/// Bytes reserved for one printer line. Lines are never cut: what is printed
/// is the record. The longest line that valid records produce is an A4
/// sheet row of three cards with names and clubs that switch between one-
/// and two-byte characters at every character; it stays below this size.
inline constexpr std::size_t PRINTER_BUFFER_SIZE = 512;

/// Flavours of `printer_setup`.
inline constexpr int SETUP_TICKETS = 0;  // finish-time entry screen, blank flash tickets
inline constexpr int SETUP_LISTS = 1;    // report lists sent to the printer

/// Kanji states of `sjis_to_printer_text`.
inline constexpr int KANJI_OFF = 0;  // one-byte (ANK) mode
inline constexpr int KANJI_ON = 1;   // two-byte (kanji) mode

/// The keyboard poll of the printer wait: the key waiting, consumed, or
/// KEY_NONE (0x1FE) at once when there is none. The console's `poll_key`.
using KeyPoll = std::function<std::uint16_t()>;

/// What the operator sees of a wait for a printer that is not ready: called
/// with true at every turn of a wait once it has lasted PRINTER_NOTICE_TURNS
/// turns (with the real ports about half a second), and once with false
/// when that wait ends (the byte taken, or ESC).
using PrinterWaitNotice = std::function<void(bool waiting)>;
inline constexpr int PRINTER_NOTICE_TURNS = 25;

/// Parses the value of -P into `settings`:
///   a value starting with "-"      type None (kanji codes kept)
///   ESCP, ESCPA4, ESC, ESCA4 (any case)  type EscP, kanji codes FS & / FS .
///   PR201, PR201A4 (any case)      type Pr201, kanji codes ESC K / ESC H
/// "A4" behind the type sets `a4_layout`. Anything else gives E_ARGUMENT; a
/// known type with a wrong suffix stays chosen but still gives E_ARGUMENT.
StatusCode set_printer_type(PrinterSettings& settings, std::string_view value);

/// Appends `text` (Shift-JIS) to `dest` as the printer takes it: each
/// double-byte character as its two JIS X 0208 bytes inside kanji mode, every
/// other byte unchanged in one-byte mode, with the kanji-on/off codes of
/// `settings` at each change of mode, starting in `kanji_state` and returning
/// to it at the end. Returns the new size of `dest` (the end of the bytes).
std::size_t sjis_to_printer_text(std::string& dest, std::string_view text, int kanji_state,
                                 const PrinterSettings& settings);

/// Appends the JIS bytes of a text made only of double-byte characters, two
/// bytes at a time, with no mode codes. Returns the new size of `dest`.
std::size_t sjis_to_jis(std::string& dest, std::string_view text);

/// Pending row of the sheet layouts of the control cards: up to three cards
/// waiting to be printed side by side, and the rows already on the page.
/// Cleared at the set-up of a sheet job; kept across its classes.
struct PendingCard {
  std::uint16_t slot = 0;
  int stage = 0;
};
struct SheetRow {
  std::array<PendingCard, 3> cards{};
  int count = 0;         // pending cards
  int rows_on_page = 0;  // card rows printed on the current page
};

/// What a printout is, for the journal and the operator: `what` names it
/// (Shift-JIS, e.g. "速報"), `facts` the runner of a ticket.
struct PrintJobLabel {
  std::string what;
  JournalFacts facts;
};

/// A printout that failed, kept to be printed again.
struct KeptPrintJob {
  PrintJobLabel label;
  std::string bytes;
};

/// At most this many bytes of failed printouts are kept (some thousands of
/// tickets and lists); a failure past it is journalled and told, not kept.
inline constexpr std::size_t KEPT_PRINT_BYTES = 4 * 1024 * 1024;

class Printer {
 public:
  /// `settings` gives the printer settings and the machine type (read at
  /// each use, so a Printer may be made before the options are parsed).
  Printer(const Settings& settings, platform::PrinterPort& port, KeyPoll poll_key);

  const PrinterSettings& printer_settings() const;

  /// Sends the set-up sequence of the printer type: SETUP_LISTS or
  /// SETUP_TICKETS. Nothing for type None. Returns 0 or ST_PRINT_CANCELLED.
  StatusCode printer_setup(int flavour);

  /// One byte through the readiness wait: 0 when the printer took it,
  /// ST_PRINT_CANCELLED when the operator pressed ESC while waiting. Uses
  /// the print routine of the machine type (PC-98 or AT compatible).
  StatusCode printer_put_byte(std::uint8_t byte);

  /// Sends the bytes of `text` up to its end or its first NUL, stopping at
  /// the first non-zero result, which is returned (0 for an empty text).
  StatusCode printer_send(std::string_view text);

  /// Sends every byte of `bytes`, NUL bytes included, stopping at the first
  /// non-zero result.
  StatusCode printer_send_bytes(std::string_view bytes);

  /// Converts a Shift-JIS text with `sjis_to_printer_text` (one-byte mode at
  /// both ends) and sends it.
  StatusCode printer_send_text(std::string_view text);

  /// Shows the waits for a printer that is not ready (none when empty).
  void set_wait_notice(PrinterWaitNotice notice) { wait_notice_ = std::move(notice); }

  /// No printer destination was there when the program started: flash
  /// tickets start off, and `reason` (Shift-JIS, one message line) says
  /// why, once. Printing still waits for a printer and can be cancelled.
  void set_destination_missing(std::string reason) {
    missing_reason_ = std::move(reason);
    missing_notice_due_ = !missing_reason_.empty();
  }
  bool destination_missing() const { return !missing_reason_.empty(); }
  /// The reason the first time it is asked for, then empty.
  std::string take_missing_notice() {
    if (!missing_notice_due_) return {};
    missing_notice_due_ = false;
    return missing_reason_;
  }

  /// Ends one printout: it goes to the printer (or its print command) as
  /// one job. Called at the end of each card job, flash ticket and printed
  /// report.
  void end_job();

  /// Names the printout being made (until its `end_job`).
  void set_job_label(PrintJobLabel label) { label_ = std::move(label); }

  /// Printouts ended from now on wait in memory until `release_jobs`: a
  /// flash ticket leaves only once its result is on the disk.
  void hold_jobs();
  void release_jobs();

  /// Whether the printer would take a byte now without a wait.
  bool ready_now();

  /// Moves the printouts on without waiting and takes in their outcomes
  /// (a failure is kept, journalled and told). True while any printout has
  /// no outcome yet. Called at every wait for a key.
  bool pump();

  /// The message line's text once after printouts failed (Shift-JIS), else
  /// empty.
  std::string take_failure_notice();

  /// The failed printouts kept.
  const std::vector<KeptPrintJob>& kept_jobs() const { return kept_; }

  /// Prints every kept printout again, each as its own job, in the order
  /// they failed. ST_OK, or ST_PRINT_CANCELLED when ESC stopped a wait
  /// (that printout and those after it stay kept).
  StatusCode print_kept_jobs();

  /// The end of the program: waits up to `timeout_ms` for the printouts
  /// still under way; those that fail are journalled.
  void finish_jobs(int timeout_ms);

  /// The journal of failed and reprinted printouts (none when null).
  void set_journal(Journal* journal) { journal_ = journal; }

  /// The line buffer in which cards and tickets are built before sending.
  std::string& buffer() { return buffer_; }

  /// The pending row of the sheet jobs of the control cards.
  SheetRow& sheet_row() { return sheet_row_; }

 private:
  bool escape_pressed();
  void note_wait_turn(int& turns);
  void take_outcomes();
  void note_job(std::string_view action, const PrintJobLabel& label, std::string_view detail);

  const Settings& settings_;
  platform::PrinterPort& port_;
  KeyPoll poll_key_;
  PrinterWaitNotice wait_notice_;
  std::string missing_reason_;
  bool missing_notice_due_ = false;
  std::string buffer_;
  SheetRow sheet_row_;
  Journal* journal_ = nullptr;
  PrintJobLabel label_;                           // of the printout being made
  std::map<std::uint64_t, PrintJobLabel> under_way_;  // printouts handed over, by job number
  std::vector<KeptPrintJob> kept_;
  std::size_t kept_bytes_ = 0;
  int failures_untold_ = 0;
  int failures_not_kept_ = 0;
};

}  // namespace pivex
