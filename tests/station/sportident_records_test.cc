// SPORTident records and card memories: the transmit record's time bits, the
// card numbers of the station's id bytes, and each card type's layout, from
// bytes set by hand at the layout's offsets and through the simulator's
// encoder, and back.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "station/sportident_cards.h"
#include "station/sportident_decoder.h"

namespace pivex::station::si {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SportIdentRecord, TransmitRecordFields) {
  struct Case {
    const char* name;
    Bytes data;  // CN1 CN0 SI3 SI2 SI1 SI0 TD TH TL TSS MEM2 MEM1 MEM0
    std::uint32_t card;
    std::uint16_t code;
    bool present;
    std::uint32_t seconds;
    std::uint16_t millis;
    int weekday;
  };
  const Case cases[] = {
      // 10:00:00 am, Sunday, no sub-second: SI-Card 5 of series 1.
      {"am", {0x00, 0x1F, 0x00, 0x01, 0x30, 0x39, 0x00, 0x8C, 0xA0, 0x00, 0, 0, 0}, 12345, 31, true,
       36000, 0, 0},
      // pm bit: 13:25:07.500, Wednesday (3 << 1 | 1); SIAC 8123456 = 0x7BF440.
      {"pm", {0x00, 0xC8, 0x00, 0x7B, 0xF4, 0x40, 0x07, 0x13, 0xF3, 0x80, 0, 0, 0}, 8123456, 200, true,
       13 * 3600 + 25 * 60 + 7, 500, 3},
      // SI-Card 5 of series 3: 3 * 100000 + 0x1234.
      {"series 3", {0x00, 0x05, 0x00, 0x03, 0x12, 0x34, 0x0C, 0x00, 0x00, 0xFF, 0, 0, 0}, 304660, 5,
       true, 0, 996, 6},
      // A station code above 255.
      {"code 300", {0x01, 0x2C, 0x00, 0x07, 0xA1, 0x20, 0x01, 0x00, 0x3C, 0x40, 0, 0, 0}, 500000, 300,
       true, 43260, 250, 0},
      // No time in the record.
      {"no time", {0x00, 0x1F, 0x00, 0x1E, 0x84, 0x80, 0x00, 0xEE, 0xEE, 0x00, 0, 0, 0}, 2000000, 31,
       false, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StationReading r;
    ASSERT_TRUE(decode_transmit_record(c.data, r));
    EXPECT_EQ(r.card, c.card);
    EXPECT_EQ(r.station_code, c.code);
    EXPECT_EQ(r.kind, ReadingKind::Punch);
    EXPECT_EQ(r.time.present, c.present);
    EXPECT_EQ(r.time.seconds, c.seconds);
    EXPECT_EQ(r.time.millis, c.millis);
    EXPECT_EQ(r.time.weekday, c.weekday);
    EXPECT_TRUE(r.time.half_day_known);
  }
  StationReading r;
  EXPECT_FALSE(decode_transmit_record(Bytes(9, 0), r));  // too short
}

TEST(SportIdentRecord, CardNumbersAndTypes) {
  struct Case {
    std::uint32_t number;
    CardType type;
  };
  const Case cases[] = {
      {1, CardType::Si5},          {65535, CardType::Si5},      {299999, CardType::Si5},
      {499999, CardType::Si5},     {500000, CardType::Si6},     {999999, CardType::Si6},
      {1000000, CardType::Si9},    {2000000, CardType::Si8},    {4000000, CardType::PCard},
      {6000000, CardType::TCard},  {7000000, CardType::Si10},   {8000001, CardType::Siac},
      {9999999, CardType::Si11},   {3000000, CardType::Unknown}, {0, CardType::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(card_type_of_number(c.number), c.type);
    if (c.number == 0 || (c.type == CardType::Si5 && c.number % 100000 > 65535)) continue;
    std::uint8_t id[4];
    card_id_bytes(c.number, id);
    EXPECT_EQ(card_number(id[0], id[1], id[2], id[3]), c.number);
  }
}

Bytes block(std::uint8_t fill = 0xEE) { return Bytes(kBlock, fill); }

void put(Bytes& b, std::size_t at, Bytes bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) b[at + i] = bytes[i];
}

// An SI-Card 5 written byte by byte at the layout's offsets.
TEST(SportIdentCards, Si5FromHandSetBytes) {
  Bytes b = block(0x00);
  put(b, 0x04, {0x30, 0x39});  // 12345
  put(b, 0x06, {0x02});        // series 2
  put(b, 0x13, {0x8C, 0xA0});  // start 10:00:00 (half day)
  put(b, 0x15, {0x9A, 0xB0});  // finish 11:00:00
  put(b, 0x17, {0x08});        // 7 punches
  put(b, 0x19, {0xEE, 0xEE});  // no check
  // Punch 1 at the start of the first group, punch 6 in the second group.
  put(b, 0x21, {31, 0x8D, 0x04});
  put(b, 0x24, {32, 0x8D, 0x68});
  put(b, 0x27, {33, 0x8D, 0xCC});
  put(b, 0x2A, {34, 0x8E, 0x30});
  put(b, 0x2D, {35, 0x8E, 0x94});
  put(b, 0x31, {36, 0x8E, 0xF8});
  put(b, 0x34, {37, 0xEE, 0xEE});
  StationReading r;
  ASSERT_TRUE(decode_si5(b.data(), r));
  EXPECT_EQ(r.card, 212345u);
  EXPECT_EQ(r.card_type, CardType::Si5);
  EXPECT_TRUE(r.start.present);
  EXPECT_EQ(r.start.seconds, 36000u);
  EXPECT_FALSE(r.start.half_day_known);
  EXPECT_EQ(r.time.seconds, 39600u);
  EXPECT_FALSE(r.check.present);
  ASSERT_EQ(r.punches.size(), 7u);
  EXPECT_EQ(r.punches[0].code, 31);
  EXPECT_EQ(r.punches[0].time.seconds, 36100u);
  EXPECT_EQ(r.punches[5].code, 36);
  EXPECT_EQ(r.punches[5].time.seconds, 36600u);
  EXPECT_FALSE(r.punches[6].time.present);
}

// An SI-Card 6: block 0 with the header, block 6 with the punches.
TEST(SportIdentCards, Si6FromHandSetBytes) {
  std::map<std::uint8_t, Bytes> blocks = {{0, block()}, {6, block()}};
  put(blocks[0], 0x0A, {0x00, 0x07, 0xA1, 0x21});  // 500001
  put(blocks[0], 0x12, {0x02});                    // 2 punches
  put(blocks[0], 0x14, {0x07, 0x0A, 0x13, 0xF3});  // finish: pm, Wednesday, code 10, 13:25:07
  put(blocks[0], 0x18, {0x06, 0x01, 0x8C, 0xA0});  // start: am, Wednesday, 10:00:00
  put(blocks[0], 0x1C, {0xEE, 0xEE, 0xEE, 0xEE});  // no check
  put(blocks[6], 0x00, {0x46, 0x2C, 0x8D, 0x04});  // code 0x100 | 0x2C = 300 (PTD bits 6..7), 10:01:40
  put(blocks[6], 0x04, {0x07, 0x20, 0x00, 0x10});  // code 32, 12:00:16
  StationReading r;
  ASSERT_TRUE(decode_si6(blocks, r));
  EXPECT_EQ(r.card, 500001u);
  EXPECT_EQ(r.time.seconds, 13u * 3600 + 25 * 60 + 7);
  EXPECT_EQ(r.time.weekday, 3);
  EXPECT_EQ(r.start.seconds, 36000u);
  EXPECT_FALSE(r.check.present);
  ASSERT_EQ(r.punches.size(), 2u);
  EXPECT_EQ(r.punches[0].code, 300);
  EXPECT_EQ(r.punches[1].time.seconds, 43216u);
  EXPECT_EQ(si6_blocks_after_header(blocks[0].data()), (std::vector<std::uint8_t>{6}));
}

// An SI-Card 10: header in block 0, punches from block 4.
TEST(SportIdentCards, Si10FromHandSetBytes) {
  std::map<std::uint8_t, Bytes> blocks = {{0, block()}, {4, block()}};
  put(blocks[0], 0x08, {0x00, 0x01, 0x8C, 0x00});  // check 9:59:28
  put(blocks[0], 0x0C, {0x00, 0x02, 0x8C, 0xA0});  // start 10:00:00
  put(blocks[0], 0x10, {0x01, 0x0A, 0x00, 0x3C});  // finish 12:01:00
  put(blocks[0], 0x16, {0x01});                    // 1 punch
  put(blocks[0], 0x18, {0x0F, 0x6A, 0xCF, 0xC0});  // series 0x0F, 7000000
  put(blocks[4], 0x00, {0x00, 0x1F, 0x9A, 0xB0});  // 31 at 11:00:00
  StationReading r;
  ASSERT_TRUE(decode_si8_family(blocks, r));
  EXPECT_EQ(r.card, 7000000u);
  EXPECT_EQ(r.card_type, CardType::Si10);
  EXPECT_EQ(r.check.seconds, 35840u);
  EXPECT_EQ(r.start.seconds, 36000u);
  EXPECT_EQ(r.time.seconds, 43260u);
  ASSERT_EQ(r.punches.size(), 1u);
  EXPECT_EQ(r.punches[0].time.seconds, 39600u);
  EXPECT_EQ(si8_blocks_after_header(blocks[0].data()), (std::vector<std::uint8_t>{4}));
  blocks.erase(4);
  EXPECT_FALSE(decode_si8_family(blocks, r));  // a block it needs is missing
}

// Every card type through the encoder and back, with punch counts that
// fill each card and cross its block boundaries.
TEST(SportIdentCards, EveryTypeRoundTrips) {
  struct Case {
    CardType type;
    std::uint32_t number;
    std::size_t punches;
  };
  const Case cases[] = {
      {CardType::Si5, 12345, 36},     {CardType::Si5, 499999 - 34464, 3},
      {CardType::Si6, 500123, 64},    {CardType::Si6, 999999, 192},
      {CardType::Si8, 2000123, 30},   {CardType::Si9, 1000123, 50},
      {CardType::Si10, 7000123, 128}, {CardType::Si11, 9000123, 33},
      {CardType::Siac, 8000123, 128}, {CardType::PCard, 4000123, 20},
      {CardType::Si8, 2000124, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    CardImage card;
    card.type = c.type;
    card.number = c.number;
    card.start.present = card.finish.present = true;
    card.start.seconds = 36000;
    card.finish.seconds = 48000 + c.punches;
    card.finish_code = 10;
    for (std::size_t i = 0; i < c.punches; ++i) {
      CardPunch p;
      p.code = static_cast<std::uint16_t>(31 + i % 200);
      p.time.present = true;
      p.time.seconds = static_cast<std::uint32_t>(36000 + 60 * i);
      card.punches.push_back(p);
    }
    std::map<std::uint8_t, Bytes> blocks = encode_card(card);
    StationReading r;
    bool ok = c.type == CardType::Si5   ? decode_si5(blocks[0].data(), r)
              : c.type == CardType::Si6 ? decode_si6(blocks, r)
                                        : decode_si8_family(blocks, r);
    ASSERT_TRUE(ok);
    EXPECT_EQ(r.card, c.number);
    EXPECT_EQ(r.card_type, c.type);
    EXPECT_EQ(r.start.seconds, 36000u);
    EXPECT_EQ(r.time.seconds, c.type == CardType::Si5 ? (48000 + c.punches) % 43200 : 48000 + c.punches);
    ASSERT_EQ(r.punches.size(), c.punches);
    for (std::size_t i = 0; i < c.punches; ++i) {
      EXPECT_EQ(r.punches[i].code, 31 + i % 200);
      if (c.type == CardType::Si5 && i >= 30) {
        EXPECT_FALSE(r.punches[i].time.present);  // punches 31..36 keep no time
      } else {
        EXPECT_EQ(r.punches[i].time.seconds % 43200, (36000 + 60 * i) % 43200);
      }
    }
  }
}

}  // namespace
}  // namespace pivex::station::si
