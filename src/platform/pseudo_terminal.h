// A pseudo-terminal pair that plays a serial device: the master side is the
// device, the slave side is what a program opens as the device's tty. The
// slave is reached through a link made here (like the /dev/serial/by-id
// names), so that a new pair behind the same link is the device plugged in
// again. The device side keeps the slave open as well, so its own reads and
// writes never see a hang-up while nobody has the device open; closing the
// pair hangs the line up for whoever has it open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pivex::platform {

class PseudoTerminal {
 public:
  /// Only names the link; `plug()` makes the pair.
  explicit PseudoTerminal(std::string link) : link_(std::move(link)) {}
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  /// Makes a new pair (raw, as a station's line) and points the link at its
  /// slave, replacing a link this object made before. False when no pair can
  /// be made or the link cannot be set (a file that is not a link is never
  /// replaced).
  bool plug();
  /// Closes the pair: the device is unplugged. The link stays (dangling).
  void unplug();
  /// Removes the link as well.
  void remove_link();

  bool plugged() const { return master_ >= 0; }
  int master() const { return master_; }
  const std::string& link() const { return link_; }
  const std::string& slave_name() const { return slave_name_; }

  /// Writes all of `bytes` to the device side, waiting at most `timeout_ms`
  /// for room; false when the pair is closed or stays full.
  bool send(const std::uint8_t* bytes, std::size_t count, int timeout_ms = 2000);
  /// Reads what the program wrote, without waiting; -1 when closed.
  long receive(std::uint8_t* into, std::size_t capacity);

 private:
  std::string link_;
  std::string slave_name_;
  int master_ = -1;
  int keeper_ = -1;
  bool linked_ = false;
};

}  // namespace pivex::platform
