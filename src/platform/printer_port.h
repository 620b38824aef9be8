// The printer port: what stands in for the printer services of both BIOS
// families (a status call and a print-one-byte call).
//
// Printer bytes go where PIVEX_PRINTER says:
//   /dev/...   a printer device, opened non-blocking; a device that cannot
//              take the byte now is not ready; a device that is missing or
//              fails is reopened while the wait goes on
//   |command   a pipe into the organiser's own print command, run through
//              /bin/sh -c (e.g. "|lp -d QUEUE -o raw"); started at the first
//              byte of a printout and closed at its end, so that the print
//              queue receives one job per printout
//   any other  a file; bytes are appended
//   unset      /dev/usb/lp0, else /dev/lp0, else no printer: not ready until
//              one of the two appears
// A command that has ended (or never reads) does not stop the program: its
// port is simply not ready, and it is started again at the next printout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/file_identity.h"

namespace pivex::platform {

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;

  /// Status call: true when the printer can take a byte now. When it cannot,
  /// the call may wait a few milliseconds before it answers, so that a
  /// caller waiting in a loop does not spin the processor.
  virtual bool is_ready() = 0;

  /// Print call: hands one byte over. True when the printer took it; false
  /// when it could not (the caller waits and offers it again).
  virtual bool put_byte(std::uint8_t byte) = 0;

  /// End of one printout (a report, a card job, a flash ticket).
  virtual void end_job() {}
};

/// How a value of PIVEX_PRINTER is understood.
struct PrinterTarget {
  enum class Kind { Defaults, Device, File, Pipe };
  Kind kind = Kind::Defaults;
  std::string name;  // device path, file path or command; empty for Defaults
};

/// Reads a value of PIVEX_PRINTER (nullptr or empty: unset).
PrinterTarget parse_printer_target(const char* value);

/// Tells the files the printer must never write to (the run data file and
/// the files beside it): true for such a file.
using KeptFileCheck = std::function<bool(const FileIdentity&)>;

/// The real port for a value of PIVEX_PRINTER (nullptr: unset). A device or
/// file that turns out to be a kept file (`is_kept`, asked each time it is
/// opened, by device and inode) is closed again unwritten: a printer that is
/// not ready.
std::unique_ptr<PrinterPort> open_printer_port(const char* value, KeptFileCheck is_kept = {});

/// Whether the device or file of a value of PIVEX_PRINTER is a kept file,
/// asked at start-up so that the operator is told at once.
bool printer_target_is_kept(const char* value, const KeptFileCheck& is_kept);

/// Test double: captures every byte taken and can be made not ready, either
/// at once or after a number of further bytes.
class RecordingPrinterPort : public PrinterPort {
 public:
  std::string bytes;            // every byte the printer took, in order
  std::size_t status_calls = 0; // how often `is_ready` was asked
  std::size_t jobs_ended = 0;   // how often `end_job` was called

  /// Ready again (true) or not ready until told otherwise (false).
  void set_ready(bool ready) {
    ready_ = ready;
    accept_left_ = static_cast<std::size_t>(-1);
  }
  /// Takes `n` more bytes, then is not ready until `set_ready(true)`.
  void not_ready_after(std::size_t n) { accept_left_ = n; }

  bool is_ready() override {
    ++status_calls;
    return ready_ && accept_left_ != 0;
  }
  bool put_byte(std::uint8_t byte) override {
    if (!ready_ || accept_left_ == 0) return false;
    if (accept_left_ != static_cast<std::size_t>(-1)) --accept_left_;
    bytes.push_back(static_cast<char>(byte));
    return true;
  }
  void end_job() override { ++jobs_ended; }

 private:
  bool ready_ = true;
  std::size_t accept_left_ = static_cast<std::size_t>(-1);
};

}  // namespace pivex::platform
