// The station reader through a pseudo-terminal pair: readings arrive, each
// fault gives its notice and nothing else, unplug and re-plug resume.
#include <gtest/gtest.h>
#include <poll.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "platform/steady_time.h"
#include "station/pty_pair.h"
#include "station/sportident_cards.h"
#include "station/sportident_decoder.h"
#include "station/sportident_frame.h"
#include "station/station_reader.h"

namespace pivex::station {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::PtyPair;

// Runs the reader as the finish screen would (poll on its descriptor and its
// timer) until `done` holds for the notices so far or 5 seconds passed.
std::vector<StationNotice> pump(StationReader& reader,
                                const std::function<bool(const std::vector<StationNotice>&)>& done,
                                std::vector<StationNotice> seen = {}) {
  std::int64_t give_up = platform::steady_ms() + 5000;
  while (!done(seen)) {
    std::int64_t now = platform::steady_ms();
    if (now >= give_up) break;
    int wait = reader.timeout_ms(now);
    int left = static_cast<int>(give_up - now);
    if (wait < 0 || wait > left) wait = left;
    pollfd p{reader.fd(), POLLIN, 0};
    int ready = poll(&p, reader.fd() >= 0 ? 1 : 0, wait);
    if (ready > 0) reader.on_readable(platform::steady_ms());
    reader.on_timer(platform::steady_ms());
    while (auto notice = reader.next()) seen.push_back(std::move(*notice));
  }
  return seen;
}

auto has(NoticeKind kind, std::size_t times = 1) {
  return [kind, times](const std::vector<StationNotice>& seen) {
    std::size_t n = 0;
    for (const StationNotice& s : seen) n += s.kind == kind ? 1 : 0;
    return n >= times;
  };
}

Bytes punch_frame(std::uint32_t card, std::uint16_t code, std::uint32_t seconds, std::uint8_t tss) {
  std::uint8_t id[4];
  si::card_id_bytes(card, id);
  std::uint8_t td = static_cast<std::uint8_t>((seconds >= 43200 ? 1 : 0) | 3 << 1);  // Wednesday
  std::uint16_t half = static_cast<std::uint16_t>(seconds % 43200);
  return si::encode_frame(si::kCmdTransmitRecord,
                          {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code),
                           id[0], id[1], id[2], id[3], td, static_cast<std::uint8_t>(half >> 8),
                           static_cast<std::uint8_t>(half), tss, 0, 0, 0x10},
                          true);
}

class StationReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::scratch_folder("reader");
    pty_ = std::make_unique<PtyPair>(folder_ + "/station");
    ASSERT_TRUE(pty_->ok());
    StationDevice device{StationKind::SportIdent, pty_->link(), 38400};
    reader_ = std::make_unique<StationReader>(
        device, platform::make_serial_port(device.path, device.baud), 0, platform::steady_ms());
    auto first = reader_->next();
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(first->kind, NoticeKind::Opened);
  }
  void TearDown() override {
    reader_.reset();
    pty_.reset();
    std::string link = folder_ + "/station";
    unlink(link.c_str());
    rmdir(folder_.c_str());
  }

  std::string folder_;
  std::unique_ptr<PtyPair> pty_;
  std::unique_ptr<StationReader> reader_;
};

TEST_F(StationReaderTest, AutosendPunchArrivesWithItsTimeAndRawBytes) {
  Bytes frame = punch_frame(8123456, 200, 13 * 3600 + 25 * 60 + 7, 128);
  pty_->send(frame);
  std::vector<StationNotice> seen = pump(*reader_, has(NoticeKind::Reading));
  ASSERT_EQ(seen.size(), 1u);
  const StationReading& r = seen[0].reading;
  EXPECT_EQ(r.kind, ReadingKind::Punch);
  EXPECT_EQ(r.maker, StationMaker::SportIdent);
  EXPECT_EQ(r.card, 8123456u);
  EXPECT_EQ(r.card_type, CardType::Siac);
  EXPECT_EQ(r.station_code, 200);
  EXPECT_TRUE(r.time.present);
  EXPECT_EQ(r.time.seconds, 13u * 3600 + 25 * 60 + 7);
  EXPECT_EQ(r.time.millis, 500);
  EXPECT_EQ(r.time.weekday, 3);
  EXPECT_EQ(r.raw, Bytes(frame.begin() + 1, frame.end()));  // STX to ETX
}

TEST_F(StationReaderTest, UnplugAndReplugResume) {
  pty_->unplug();
  std::vector<StationNotice> seen = pump(*reader_, has(NoticeKind::Unplugged));
  ASSERT_TRUE(has(NoticeKind::Unplugged)(seen));
  EXPECT_EQ(reader_->fd(), -1);
  pty_->plug();
  seen = pump(*reader_, has(NoticeKind::Replugged), seen);
  ASSERT_TRUE(has(NoticeKind::Replugged)(seen));
  pty_->send(punch_frame(500123, 31, 36000, 0));
  seen = pump(*reader_, has(NoticeKind::Reading), seen);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].reading.card, 500123u);
  EXPECT_EQ(seen[2].reading.card_type, CardType::Si6);
}

}  // namespace
}  // namespace pivex::station
