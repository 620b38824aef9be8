// The framing of a SPORTident station's extended protocol.
//
//   [0xFF] STX CMD LEN DATA(LEN bytes) CRC_HIGH CRC_LOW ETX
//
// STX 0x02, ETX 0x03; an optional 0xFF (wake-up) before STX; CMD >= 0x80. The
// CRC covers CMD, LEN and DATA. No byte is escaped: the length says where
// the frame ends. ACK (0x06) and NAK (0x15) travel alone, outside any frame.
// The older base protocol (CMD < 0x80, no length, no CRC, every byte below
// 0x20 preceded by DLE 0x10) is still recognised so that its frames are
// skipped whole rather than counted as garbage.
//
// The scanner is fed bytes as they come and hands out frames and faults; it
// never reads a device. After a fault it looks for the next frame from the
// byte after the rejected STX, so a frame that follows a broken one is found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace pivex::station::si {

inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kDle = 0x10;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kWakeUp = 0xFF;

/// Frames longer than this in the base protocol are taken for noise.
inline constexpr std::size_t kMaxBaseFrame = 300;
/// Noise is reported when a frame or a silence ends it, or at this many bytes.
inline constexpr std::size_t kGarbageReport = 512;
/// A frame whose next byte does not come within this time is a half frame.
inline constexpr std::int64_t kFrameGapMs = 250;

/// The protocol's CRC over `count` bytes (CMD, LEN and DATA of a frame).
std::uint16_t crc16(const std::uint8_t* bytes, std::size_t count);

/// An extended-protocol frame with its CRC, with or without the wake-up byte.
std::vector<std::uint8_t> encode_frame(std::uint8_t command, const std::vector<std::uint8_t>& data,
                                       bool wake_up = false);

struct Frame {
  std::uint8_t command = 0;
  bool base_protocol = false;        // a base-protocol frame (unstuffed data, no CRC)
  std::vector<std::uint8_t> data;    // LEN bytes
  std::vector<std::uint8_t> raw;     // the frame as received, STX to ETX
};

enum class ScanKind : std::uint8_t { Frame, BadCrc, HalfFrame, Garbage, Ack, Nak };

struct ScanItem {
  ScanKind kind = ScanKind::Frame;
  Frame frame;             // Frame
  std::size_t count = 0;   // Garbage: bytes skipped
};

class FrameScanner {
 public:
  void feed(const std::uint8_t* bytes, std::size_t count, std::int64_t now_ms);
  /// A frame that stopped before its end: dropped once kFrameGapMs passed.
  void on_timer(std::int64_t now_ms);
  /// When on_timer is due, -1 when nothing waits.
  std::int64_t due_ms() const;
  /// Forgets everything half received (the line was closed).
  void reset();
  bool next(ScanItem& item);

 private:
  void scan(bool stopped);
  std::size_t take_extended(std::size_t start, bool stopped);
  std::size_t take_base(std::size_t start, bool stopped);
  void reject(ScanKind kind, std::size_t start, std::size_t span);
  void skip_garbage(std::size_t count);
  void flush_garbage();

  std::vector<std::uint8_t> pending_;
  std::size_t quiet_ = 0;          // bytes at the front that belong to a rejected frame
  std::size_t garbage_ = 0;        // garbage bytes not yet reported
  std::int64_t last_byte_ms_ = 0;
  std::deque<ScanItem> out_;
};

}  // namespace pivex::station::si
