// Byte layout of the class area and the entry records.
#include "store/run_data_format.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pivex {
namespace {

std::uint16_t word_at(const std::uint8_t* bytes, int offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

EntryRecord sample_record() {
  EntryRecord r;
  r.slot_index = 0x0102;
  r.entry_number = 0xA1B2;
  std::memcpy(r.name.data(), "NAME", 4);
  std::memcpy(r.reading.data(), "READING", 7);
  r.stage[0] = {3, STATUS_RECORDED | STATUS_PENALTY, 0x1234, 0x2345, MARK_PENALTY + 2, 7};
  r.stage[1] = {9, STATUS_DNS, MARK_FINAL_OPEN, MARK_DNS, MARK_DNS, 0xFFEE};
  r.age = 201;
  std::memcpy(r.club.data(), "CLUB", 4);
  std::memcpy(r.prefecture.data(), "PREF", 4);
  return r;
}

TEST(RunDataFormat, EntryRecordFieldsSitAtTheirOffsetsLittleEndian) {
  const EntryRecord record = sample_record();
  const EntryRecordBytes b = encode_entry_record(record);
  EXPECT_EQ(b[0], 0x02);
  EXPECT_EQ(b[1], 0x01);
  EXPECT_EQ(word_at(b.data(), 2), 0xA1B2);
  EXPECT_EQ(std::memcmp(b.data() + 4, "NAME\0", 5), 0);
  EXPECT_EQ(std::memcmp(b.data() + 22, "READING\0", 8), 0);
  // Stage 0 at 48, stage 1 at 58.
  const int cases[][2] = {{48, 0}, {58, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    const StageResult& s = record.stage[c[1]];
    EXPECT_EQ(b[c[0] + 0], s.class_index);
    EXPECT_EQ(b[c[0] + 1], s.status);
    EXPECT_EQ(word_at(b.data(), c[0] + 2), s.start);
    EXPECT_EQ(word_at(b.data(), c[0] + 4), s.finish);
    EXPECT_EQ(word_at(b.data(), c[0] + 6), s.elapsed);
    EXPECT_EQ(word_at(b.data(), c[0] + 8), s.place);
  }
  EXPECT_EQ(b[68], 201);
  EXPECT_EQ(b[69], 0);
  EXPECT_EQ(std::memcmp(b.data() + 70, "CLUB\0", 5), 0);
  EXPECT_EQ(std::memcmp(b.data() + 96, "PREF\0", 5), 0);
  EXPECT_EQ(b[113], 0);
}

TEST(RunDataFormat, ClassAreaHeaderAndRecordOffsets) {
  ClassArea area;
  std::memcpy(area.header.magic.data(), "PIVEX103", 8);
  area.header.base_hour = 0x0109;
  ClassRecord& c = area.classes[2];
  std::memcpy(c.name.data(), "M21", 3);
  c.next_class = NEXT_ALL;
  c.flags = CLASS_FINAL;
  const std::uint16_t words[] = {0x0C0D, 0x0E0F, 0x1011, 0x1213, 0x1415, 0x1617, 0x1819, 0x1A1B, 0x1C1D, 0x1E1F, 0x2021};
  c.starter_count = words[0];
  c.award_places = words[1];
  c.prize_places = words[2];
  c.time_limit = words[3];
  c.qualify_places = words[4];
  c.start_time = words[5];
  c.advance_order = words[6];
  c.list_head = words[7];
  c.latest_start = words[8];
  c.ranked_count = words[9];
  c.first_bib = words[10];

  const ClassAreaBytes b = encode_class_area(area);
  EXPECT_EQ(std::memcmp(b.data(), "PIVEX103\0\0", 10), 0);
  EXPECT_EQ(word_at(b.data(), 22), 0x0109);
  for (int i = 10; i < 34; ++i) {
    if (i != 22 && i != 23) {
      EXPECT_EQ(b[i], 0) << "header byte " << i;
    }
  }
  const std::uint8_t* r = b.data() + 2 * 34;
  EXPECT_EQ(std::memcmp(r, "M21\0", 4), 0);
  EXPECT_EQ(r[10], NEXT_ALL);
  EXPECT_EQ(r[11], CLASS_FINAL);
  for (int w = 0; w < 11; ++w) {
    SCOPED_TRACE(w);
    EXPECT_EQ(word_at(r, 12 + 2 * w), words[w]);
  }
  // Record 1 and record 39 are untouched zeros.
  for (int i = 34; i < 68; ++i) EXPECT_EQ(b[i], 0);
  for (int i = 39 * 34; i < 1360; ++i) EXPECT_EQ(b[i], 0);
}

TEST(RunDataFormat, DecodeOfEncodeGivesTheSameValues) {
  const EntryRecord r = sample_record();
  EntryRecord back;
  decode_entry_record(encode_entry_record(r), back);
  EXPECT_EQ(encode_entry_record(back), encode_entry_record(r));
  EXPECT_EQ(back.entry_number, r.entry_number);
  EXPECT_EQ(back.stage[1].place, r.stage[1].place);
  EXPECT_EQ(back.stage[0].elapsed, r.stage[0].elapsed);

  ClassArea area;
  area.header.base_hour = 9;
  for (int i = 1; i < CLASS_RECORDS; ++i) {
    area.classes[i].name[0] = static_cast<std::uint8_t>('A' + i % 26);
    area.classes[i].latest_start = static_cast<std::uint16_t>(i * 1000 + 7);
    area.classes[i].first_bib = static_cast<std::uint16_t>(0xFF00 + i);
  }
  ClassArea area_back;
  const ClassAreaBytes bytes = encode_class_area(area);
  decode_class_area(bytes, area_back);
  EXPECT_EQ(encode_class_area(area_back), bytes);
  EXPECT_EQ(area_back.classes[38].first_bib, 0xFF00 + 38);
}

TEST(RunDataFormat, RecordOffsetsFollowTheClassArea) {
  EXPECT_EQ(entry_record_offset(0), 1360u);
  EXPECT_EQ(entry_record_offset(1), 1474u);
  EXPECT_EQ(entry_record_offset(1198), 1360u + 114u * 1198u);
}

}  // namespace
}  // namespace pivex
