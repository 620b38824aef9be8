// The extended protocol's CRC against the worked examples of the station
// maker's description, and the frame scanner's faults and re-syncs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/sportident_frame.h"

namespace pivex::station::si {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct CrcCase {
  const char* name;
  Bytes bytes;
  std::uint16_t crc;
};

TEST(SportIdentCrc, WorkedExamples) {
  const CrcCase cases[] = {
      // The description's own example over ten bytes.
      {"ten bytes", {0x53, 0x00, 0x05, 0x01, 0x0F, 0xB5, 0x00, 0x00, 0x1E, 0x08}, 0x2C12},
      // Commands as the description writes them out whole.
      {"set master mode", {0xF0, 0x01, 0x4D}, 0x6D0A},
      {"read SI-Card 8 block 0", {0xEF, 0x01, 0x00}, 0xE209},
      {"get system value", {0x83, 0x02, 0x74, 0x01}, 0x0414},
      // Two bytes give themselves, fewer give 0.
      {"get time", {0xF7, 0x00}, 0xF700},
      {"read SI-Card 5", {0xB1, 0x00}, 0xB100},
      {"one byte", {0x53}, 0x0000},
      {"none", {}, 0x0000},
  };
  for (const CrcCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(crc16(c.bytes.data(), c.bytes.size()), c.crc);
  }
}

TEST(SportIdentFrame, EncodesWithWakeUpAndCrc) {
  EXPECT_EQ(encode_frame(0xF0, {0x4D}, true), (Bytes{0xFF, 0x02, 0xF0, 0x01, 0x4D, 0x6D, 0x0A, 0x03}));
  EXPECT_EQ(encode_frame(0xEF, {0x00}), (Bytes{0x02, 0xEF, 0x01, 0x00, 0xE2, 0x09, 0x03}));
}

// What a scanner makes of a byte stream, as a short text per item.
std::vector<std::string> scan_all(const Bytes& bytes, bool then_silence = false,
                                  std::size_t chunk = 0) {
  FrameScanner scanner;
  if (chunk == 0) chunk = bytes.size() == 0 ? 1 : bytes.size();
  for (std::size_t at = 0; at < bytes.size(); at += chunk)
    scanner.feed(bytes.data() + at, std::min(chunk, bytes.size() - at), 0);
  if (then_silence) scanner.on_timer(kFrameGapMs);
  std::vector<std::string> out;
  ScanItem item;
  while (scanner.next(item)) {
    switch (item.kind) {
      case ScanKind::Frame: {
        char text[16];
        std::snprintf(text, sizeof text, "frame %02X/%zu%s", item.frame.command,
                      item.frame.data.size(), item.frame.base_protocol ? "b" : "");
        out.push_back(text);
        break;
      }
      case ScanKind::BadCrc: out.push_back("bad crc"); break;
      case ScanKind::HalfFrame: out.push_back("half frame"); break;
      case ScanKind::Garbage: out.push_back("garbage " + std::to_string(item.count)); break;
      case ScanKind::Ack: out.push_back("ack"); break;
      case ScanKind::Nak: out.push_back("nak"); break;
    }
  }
  return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(SportIdentFrame, ScannerFaultsAndResyncs) {
  const Bytes punch = encode_frame(0xD3, Bytes(13, 0x10), true);
  Bytes bad_crc = encode_frame(0xD3, Bytes(13, 0x11));
  bad_crc[bad_crc.size() - 2] ^= 0x01;
  const Bytes half(punch.begin(), punch.begin() + 9);
  // A damaged frame whose data holds what looks like the start of another.
  Bytes nested = encode_frame(0xEF, {0x00, 0x0A, 0x02, 0xD3, 0x0D, 0x02, 0xB1, 0x03, 0x41});
  nested[nested.size() - 2] ^= 0x01;
  const Bytes base = {0x02, 0x53, 0x10, 0x01, 0x42, 0x03};  // DLE-stuffed 0x01
  struct Case {
    const char* name;
    Bytes bytes;
    bool silence;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"one frame", punch, false, {"frame D3/13"}},
      {"two frames", join({punch, punch}), false, {"frame D3/13", "frame D3/13"}},
      {"doubled STX", join({{0x02}, encode_frame(0xD3, Bytes(13, 0x10))}), false, {"frame D3/13"}},
      {"bad crc then a frame", join({bad_crc, punch}), false, {"bad crc", "frame D3/13"}},
      {"half frame then a frame", join({half, punch}), false, {"half frame", "frame D3/13"}},
      {"half frame then silence", half, true, {"half frame"}},
      {"garbage then a frame", join({{0x41, 0x42, 0x43}, punch}), false, {"garbage 3", "frame D3/13"}},
      {"garbage then silence", {0x41, 0x42}, true, {"garbage 2"}},
      {"NAK and ACK alone", {0x15, 0x06}, false, {"nak", "ack"}},
      {"wake-up bytes are no garbage", {0xFF, 0xFF, 0xFF}, true, {}},
      {"base-protocol frame skipped whole", join({base, punch}), false, {"frame 53/2b", "frame D3/13"}},
      {"frame waits for its end", half, false, {}},
      {"false starts inside a damaged frame", join({nested, punch}), false, {"bad crc", "frame D3/13"}},
      {"endless noise is told while it lasts", Bytes(kGarbageReport + 10, 0x41), false, {"garbage 512"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scan_all(c.bytes, c.silence), c.expected);
    // The same bytes one at a time give the same items.
    EXPECT_EQ(scan_all(c.bytes, c.silence, 1), c.expected);
  }
}

// Cut anywhere, a frame never comes out whole from a part, and the scanner
// never reads past its input (the sanitizer build watches).
TEST(SportIdentFrame, EveryTruncationIsAHalfFrame) {
  const Bytes frame = encode_frame(0xB1, Bytes(130, 0x02));  // data full of STX bytes
  for (std::size_t cut = 1; cut < frame.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::vector<std::string> items = scan_all(Bytes(frame.begin(), frame.begin() + cut), true);
    for (const std::string& item : items) EXPECT_EQ(item.rfind("frame", 0), std::string::npos);
    EXPECT_FALSE(items.empty());
  }
}

}  // namespace
}  // namespace pivex::station::si
