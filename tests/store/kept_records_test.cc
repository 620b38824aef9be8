// The records kept in memory and the write of many records at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "store/edited_entry.h"
#include "store/run_data_file.h"
#include "store/run_data_format.h"
#include "support/event_fixture.h"

namespace pivex {
namespace {

using testing::EventFixture;

std::unique_ptr<EventFixture> event_of(int entries) {
  auto fx = std::make_unique<EventFixture>();
  std::vector<std::string> lines;
  for (int n = 1; n <= entries; ++n) {
    lines.push_back(std::to_string(100 + n) + ",走者" + std::to_string(n) + ",,M21,10:00,30,ＯＬ京都,京都");
  }
  EXPECT_EQ(fx->create({"&BASE_TIME=9", "@M21,*,1,2:00"}, lines), 0);
  return fx;
}

std::string record_bytes(const EventFixture& fx, int slot) {
  return fx.files.contents(fx.settings.run_data_name).substr(entry_record_offset(slot), ENTRY_RECORD_SIZE);
}

/// The record of `slot` as the file holds it, with a new place in stage 0.
EntryRecord placed(EventFixture& fx, int slot, std::uint16_t place) {
  EXPECT_EQ(fx.run_data->read_entry_record(slot), ST_FOUND);
  EntryRecord r = fx.event.current_record;
  r.stage[0].place = place;
  return r;
}

TEST(KeptRecords, ReadWithoutTheFile) {
  auto fx = event_of(3);
  const std::string file = fx->files.contents(fx->settings.run_data_name);
  fx->files.fail_read_after(0, true);
  for (int slot = 1; slot <= 3; ++slot) {
    SCOPED_TRACE(slot);
    ASSERT_EQ(fx->run_data->read_kept_entry_record(slot), ST_FOUND);
    EXPECT_EQ(fx->event.current_record.slot_index, slot);
    const EntryRecordBytes bytes = encode_entry_record(fx->event.current_record);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), file.substr(entry_record_offset(slot), ENTRY_RECORD_SIZE));
  }
  EXPECT_EQ(fx->run_data->read_entry_record(1), E_NO_SUCH_CODE);  // the file itself still fails
}

TEST(KeptRecords, WriteOfManyRecordsInFewWrites) {
  struct Case {
    const char* name;
    std::vector<int> slots;
    int writes;  // one per stretch of neighbouring pages
  };
  // Records 1..24 end in page 0, 25..60 lie in page 1, 61..95 in page 2, 96.. in page 3.
  const std::vector<Case> cases = {
      {"one record", {7}, 1},
      {"neighbours", {2, 3, 4}, 1},
      {"the next page", {3, 40}, 1},
      {"a page between", {3, 100}, 2},
      {"two stretches", {1, 2, 50, 110, 111}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fx = event_of(120);
    std::string expected = fx->files.contents(fx->settings.run_data_name);
    std::vector<EntryRecord> records;
    for (const int slot : c.slots) {
      records.push_back(placed(*fx, slot, static_cast<std::uint16_t>(slot + 500)));
      const EntryRecordBytes bytes = encode_entry_record(records.back());
      expected.replace(entry_record_offset(slot), ENTRY_RECORD_SIZE, std::string(bytes.begin(), bytes.end()));
    }
    const int writes = fx->files.writes();
    std::size_t stored = 99;
    EXPECT_EQ(fx->run_data->write_entry_records(records, stored), ST_OK);
    EXPECT_EQ(stored, records.size());
    EXPECT_EQ(fx->files.writes() - writes, c.writes);
    EXPECT_EQ(fx->files.contents(fx->settings.run_data_name), expected);
    // The kept copy follows the file.
    ASSERT_EQ(fx->run_data->read_kept_entry_record(c.slots.back()), ST_FOUND);
    EXPECT_EQ(fx->event.current_record.stage[0].place, c.slots.back() + 500);
  }
}

TEST(KeptRecords, ShortWriteStopsAtTheFirstRecordNotWritten) {
  auto fx = event_of(10);
  const std::string before = fx->files.contents(fx->settings.run_data_name);
  std::vector<EntryRecord> records = {placed(*fx, 2, 1), placed(*fx, 3, 2), placed(*fx, 4, 3)};
  // The write stores record 2 and the first 10 bytes of record 3.
  fx->files.fail_write_after(0, ENTRY_RECORD_SIZE + 10);
  const int syncs = fx->files.syncs();
  std::size_t stored = 0;
  EXPECT_EQ(fx->run_data->write_entry_records(records, stored), E_WRITE);
  EXPECT_EQ(stored, 1u);
  // Record 3 is as it was, on the disk; record 4 was never touched.
  EXPECT_EQ(record_bytes(*fx, 3), before.substr(entry_record_offset(3), ENTRY_RECORD_SIZE));
  EXPECT_EQ(record_bytes(*fx, 4), before.substr(entry_record_offset(4), ENTRY_RECORD_SIZE));
  EXPECT_EQ(fx->files.syncs() - syncs, 1);
  ASSERT_EQ(fx->run_data->read_kept_entry_record(2), ST_FOUND);
  EXPECT_EQ(fx->event.current_record.stage[0].place, 1);
  ASSERT_EQ(fx->run_data->read_kept_entry_record(3), ST_FOUND);
  EXPECT_EQ(fx->event.current_record.stage[0].place, 0);
}

// A single record write cut short (the file-size limit inside the record):
// the file keeps the record as it was, on the disk, and the slot is unchanged.
TEST(KeptRecords, CutRecordWriteLeavesTheRecordAsItWas) {
  struct Case {
    const char* name;
    StatusCode (*write)(RunDataFile&, Event&);
  };
  const Case cases[] = {
      {"record write", [](RunDataFile& f, Event&) { return f.write_entry_record(); }},
      {"edited entry", [](RunDataFile& f, Event& e) { return store_edited_entry(f, e); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fx = event_of(3);
    const std::string before = fx->files.contents(fx->settings.run_data_name);
    const EntrySlot slot = fx->event.slot(2);
    const EventCounters counters = fx->event.counters;
    ASSERT_EQ(fx->run_data->read_entry_record(2), ST_FOUND);
    StageResult& s = fx->event.current_record.stage[0];
    s.status = STATUS_RECORDED;
    s.finish = static_cast<TimeValue>(s.start + 1800);
    s.elapsed = 1800;
    fx->files.fail_write_after(0, 60);
    const int syncs = fx->files.syncs();
    EXPECT_EQ(c.write(*fx->run_data, fx->event), E_WRITE);
    EXPECT_EQ(fx->files.contents(fx->settings.run_data_name), before);
    EXPECT_EQ(fx->files.syncs() - syncs, 1);
    EXPECT_EQ(fx->event.slot(2).status[0], slot.status[0]);
    EXPECT_EQ(fx->event.slot(2).elapsed[0], slot.elapsed[0]);
    EXPECT_EQ(fx->event.counters.remaining, counters.remaining);
  }
}

}  // namespace
}  // namespace pivex
