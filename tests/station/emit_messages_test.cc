// EMIT messages: an MTR data message and a 250 reader's card set byte by
// byte at the layout's offsets, decoded; each check byte guards its part;
// the encoders give the same bytes back.
#include <gtest/gtest.h>

#include <vector>

#include "station/emit_messages.h"

namespace pivex::station::emit {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint8_t balance(const Bytes& b, std::size_t from, std::size_t to) {
  unsigned sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += b[i];
  return static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

// Unit 0x0102, read at 14:05:09.250 on 27-01-04, message 7, card 0x01E240
// (123456), punches 31 after 100 s and 32 after 0x0190 (400) s.
Bytes hand_made_mtr() {
  Bytes m(kMtrDataLength, 0);
  for (int i = 0; i < 4; ++i) m[i] = 0xFF;
  m[4] = 228;
  m[5] = 'M';
  m[6] = 0x02, m[7] = 0x01;
  m[8] = 27, m[9] = 1, m[10] = 4, m[11] = 14, m[12] = 5, m[13] = 9;
  m[14] = 0xFA, m[15] = 0x00;  // 250 ms
  m[16] = 7;
  m[20] = 0x40, m[21] = 0xE2, m[22] = 0x01;
  m[23] = 12, m[24] = 20;
  m[25] = balance(m, 20, 25);
  m[26] = 31, m[27] = 100, m[28] = 0;
  m[29] = 32, m[30] = 0x90, m[31] = 0x01;
  for (std::size_t i = 176; i < 232; ++i) m[i] = ' ';
  m[232] = balance(m, 4, 232);
  return m;
}

TEST(EmitMessages, MtrDataFromHandSetBytes) {
  Bytes m = hand_made_mtr();
  StationReading r;
  ASSERT_TRUE(decode_mtr_data(m.data(), r));
  EXPECT_EQ(r.card, 123456u);
  EXPECT_EQ(r.station_code, 0x0102);
  EXPECT_EQ(r.time.seconds, 14u * 3600 + 5 * 60 + 9);
  EXPECT_EQ(r.time.millis, 250);
  ASSERT_EQ(r.punches.size(), 2u);
  EXPECT_EQ(r.punches[0].code, 31);
  EXPECT_EQ(r.punches[0].elapsed, 100);
  EXPECT_EQ(r.punches[1].elapsed, 400);
  EXPECT_EQ(r.raw, m);
  // The encoder writes the same message.
  EmitCard card;
  card.number = 123456;
  card.punches = r.punches;
  PunchTime at{true, 14 * 3600 + 5 * 60 + 9, 250, true, -1};
  EXPECT_EQ(encode_mtr_data(0x0102, at, 7, card), m);
}

TEST(EmitMessages, EachCheckGuardsItsPart) {
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t flip;
  };
  const Case cases[] = {
      {"preamble", 1, 0x01},   {"size", 4, 0x01},        {"type", 5, 0x01},
      {"clock", 12, 0x01},     {"card number", 21, 0x01}, {"head check", 25, 0x01},
      {"a punch", 30, 0x01},   {"text", 200, 0x01},       {"check", 232, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes m = hand_made_mtr();
    m[c.at] ^= c.flip;
    StationReading r;
    EXPECT_FALSE(decode_mtr_data(m.data(), r));
  }
  // A change that keeps the sum (two bytes moved against each other) in the
  // card head fails the head check if the total check is mended.
  Bytes m = hand_made_mtr();
  m[21] ^= 0x01;
  m[232] = balance(m, 4, 232);
  StationReading r;
  EXPECT_FALSE(decode_mtr_data(m.data(), r));
  // An impossible clock is no reading either.
  m = hand_made_mtr();
  m[11] = 24;
  m[232] = balance(m, 4, 232);
  EXPECT_FALSE(decode_mtr_data(m.data(), r));
}

TEST(EmitMessages, MtrStatusGivesTheUnitsClock) {
  PunchTime clock{true, 9 * 3600 + 59 * 60 + 58, 999, true, -1};
  Bytes s = encode_mtr_status(5, clock);
  ASSERT_EQ(s.size(), kMtrStatusLength);
  EXPECT_EQ(s[4], kMtrStatusSize);
  EXPECT_EQ(s[5], 'S');
  MtrStatus status;
  ASSERT_TRUE(decode_mtr_status(s.data(), status));
  EXPECT_EQ(status.unit, 5);
  EXPECT_EQ(status.clock.seconds, clock.seconds);
  EXPECT_EQ(status.clock.millis, 999);
  s[57] ^= 0x10;
  EXPECT_FALSE(decode_mtr_status(s.data(), status));
}

// A 250 reader's card: FF FF, then every byte XORed with 0xDF.
TEST(EmitMessages, Reader250FromHandSetBytes) {
  Bytes d(215, 0);
  d[0] = 0x31, d[1] = 0xD4, d[2] = 0x09;  // 0x09D431 = 644145
  d[3] = 12, d[4] = 20;
  d[5] = balance(d, 0, 5);
  d[6] = 40, d[7] = 0x2C, d[8] = 0x01;  // control 40 after 300 s
  for (std::size_t i = 156; i < 188; ++i) d[i] = ' ';
  d[214] = balance(d, 0, 214);
  Bytes m = {0xFF, 0xFF};
  for (std::uint8_t b : d) m.push_back(b ^ 0xDF);
  StationReading r;
  ASSERT_TRUE(decode_reader_card(m.data(), r));
  EXPECT_EQ(r.card, 644145u);
  EXPECT_FALSE(r.time.present);
  ASSERT_EQ(r.punches.size(), 1u);
  EXPECT_EQ(r.punches[0].code, 40);
  EXPECT_EQ(r.punches[0].elapsed, 300);
  EmitCard card;
  card.number = 644145;
  card.punches = r.punches;
  EXPECT_EQ(encode_reader_card(card), m);
  for (std::size_t at : {2u, 7u, 9u, 100u, 216u}) {
    SCOPED_TRACE(at);
    Bytes bad = m;
    bad[at] ^= 0x04;
    EXPECT_FALSE(decode_reader_card(bad.data(), r));
  }
}

}  // namespace
}  // namespace pivex::station::emit
