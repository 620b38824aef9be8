// The record batch: records reach the file only when the operation ends, each
// once with its last state; a record the file refuses puts its slot back.
#include "results/record_batch.h"

#include <gtest/gtest.h>

#include "results/final_starts.h"
#include "results_event.h"

namespace pivex {
namespace {

using namespace results_test;

TEST(RecordBatch, RecordsReachTheFileOnlyAtTheEnd) {
  auto fx = std::make_unique<ResultsEvent>();
  const int cls = fx->add_class({.name = "M21"});
  for (std::uint16_t n = 1; n <= 3; ++n) fx->add_entry(n, finished(cls, at(10, n), mins(30 + n)));
  fx->open();
  Event& event = fx->event;
  const std::string before = fx->files.contents(fx->settings.run_data_name);
  const int writes = fx->files.writes();
  const int syncs = fx->files.syncs();
  {
    RecordBatch batch(fx->event, *fx->run_data);
    ASSERT_TRUE(batch.read(2));
    event.current_record.stage[0].place = 7;
    ASSERT_TRUE(batch.write());
    ASSERT_TRUE(batch.read(2));
    event.current_record.stage[0].place += 1;  // a second change of the same record
    ASSERT_TRUE(batch.write());
    EXPECT_EQ(fx->files.contents(fx->settings.run_data_name), before);
    EXPECT_EQ(fx->files.writes(), writes);

    ASSERT_TRUE(batch.read(2));
    EXPECT_EQ(event.current_record.stage[0].place, 8);  // the batch's own copy
    ASSERT_TRUE(batch.read(3));
    EXPECT_EQ(batch.finish(), ST_OK);
    EXPECT_EQ(event.current_record.entry_number, 3);  // left as it was
    EXPECT_EQ(batch.written(), 1);
    EXPECT_EQ(fx->record(2).stage[0].place, 8);
    EXPECT_EQ(fx->files.syncs() - syncs, 1);
    EXPECT_EQ(batch.finish(), ST_OK);  // nothing new: no second sync
    EXPECT_EQ(fx->files.syncs() - syncs, 1);
  }
  // A batch that never reaches its end leaves the file as it was.
  const std::string written = fx->files.contents(fx->settings.run_data_name);
  {
    RecordBatch batch(fx->event, *fx->run_data);
    ASSERT_TRUE(batch.read(1));
    event.current_record.stage[0].place = 5;
    ASSERT_TRUE(batch.write());
    EXPECT_EQ(batch.pending(), 1);
  }
  EXPECT_EQ(fx->files.contents(fx->settings.run_data_name), written);
}

// A final start-time calculation whose records the file refuses from some
// point on: every slot still mirrors its record and the counters equal the
// recount; a later calculation completes the work.
TEST(RecordBatch, RefusedRecordsPutSlotsAndCountersBack) {
  struct Case {
    const char* name;
    long stored_bytes;  // of the first write
    bool sticky;        // every later write stores as little
  };
  const Case cases[] = {
      {"first record refused", 0, false},
      {"one in the middle refused, half written", ENTRY_RECORD_SIZE * 6 + 50, false},
      {"all from the fourth refused", ENTRY_RECORD_SIZE * 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fx = std::make_unique<ResultsEvent>();
    fx->add_class({.name = "P1", .next = 2});
    fx->add_class({.name = "F", .final = true, .qualify_places = 6, .start_time = at(11, 0),
                   .order_or_interval = 60});
    for (std::uint16_t n = 0; n < 12; ++n) {
      fx->add_entry(static_cast<std::uint16_t>(11 + n),
                    finished(1, at(9, 0) + static_cast<TimeValue>(n * 60), mins(30 + n)),
                    n % 3 == 0 ? out(2, at(10, 0)) : no_final());
    }
    fx->open();
    Event& event = fx->event;
    event.counters.latest_finish = at(11, 0);

    fx->files.fail_write_after(0, c.stored_bytes, c.sticky);
    EXPECT_EQ(compute_final_starts(event, *fx->run_data, 2), E_WRITE);
    fx->files.fail_write_after(-1);
    for (int i = 1; i <= 12; ++i) {
      SCOPED_TRACE("slot " + std::to_string(i));
      const EntryRecord r = fx->record(i);
      for (int k = 0; k < STAGES; ++k) {
        EXPECT_EQ(event.slot(i).class_index[k], r.stage[k].class_index);
        EXPECT_EQ(event.slot(i).start[k], r.stage[k].start);
        EXPECT_EQ(event.slot(i).place[k], r.stage[k].place);
        EXPECT_EQ(event.slot(i).status[k], r.stage[k].status);
      }
    }
    expect_counters_match(event, *fx->recount());

    EXPECT_EQ(compute_final_starts(event, *fx->run_data, 2), ST_OK);
    EXPECT_EQ(event.cls(2).starter_count, 6);
    expect_counters_match(event, *fx->recount());
  }
}

// Places set through the batch change only the place and status bytes of
// their records: the file ends as a rewrite of whole records would leave it,
// in as few writes. A write cut short anywhere leaves each slot mirroring its
// record, and the records from the cut on as they were.
TEST(RecordBatch, PlacesSetChangeOnlyTheirBytes) {
  const auto make = [] {
    auto fx = std::make_unique<ResultsEvent>();
    const int cls = fx->add_class({.name = "M21"});
    for (std::uint16_t n = 1; n <= 90; ++n) {
      fx->add_entry(n, finished(cls, at(10, 0) + n, mins(30) + static_cast<TimeValue>(n % 7)));
    }
    fx->open();
    return fx;
  };
  // Every third slot from 2 on: a new place, and the fixed mark on odd places.
  const auto changes = [](int i) { return i >= 2 && i % 3 == 2; };
  const auto place_of = [](int i) { return static_cast<std::uint16_t>(100 + i); };
  const auto status_of = [](const Event& event, int i) {
    return static_cast<std::uint8_t>(event.slot(i).status[0] | (i % 2 != 0 ? STATUS_PLACE_FIXED : 0));
  };
  const auto set_places = [&](ResultsEvent& fx, bool whole_records) {
    RecordBatch batch(fx.event, *fx.run_data);
    for (int i = 1; i <= 90; ++i) {
      if (!changes(i)) continue;
      const std::uint8_t status = status_of(fx.event, i);
      if (whole_records) {
        EXPECT_TRUE(batch.read(i));
        fx.event.current_record.stage[0].place = place_of(i);
        fx.event.current_record.stage[0].status = status;
        EXPECT_TRUE(batch.write());
      } else {
        EXPECT_TRUE(batch.set_place(i, 0, place_of(i), status));
      }
      fx.event.slot(i).place[0] = place_of(i);
      fx.event.slot(i).status[0] = status;
    }
    return batch.finish();
  };

  auto reference = make();
  const int reference_writes = reference->files.writes();
  ASSERT_EQ(set_places(*reference, true), ST_OK);
  const std::string expected = reference->files.contents(reference->settings.run_data_name);

  auto fx = make();
  const int writes = fx->files.writes();
  const EntryRecord current = fx->event.current_record;
  ASSERT_EQ(set_places(*fx, false), ST_OK);
  EXPECT_EQ(fx->files.contents(fx->settings.run_data_name), expected);
  EXPECT_EQ(fx->files.writes() - writes, reference->files.writes() - reference_writes);
  EXPECT_EQ(fx->event.current_record.entry_number, current.entry_number);  // left alone

  struct Cut {
    const char* name;
    long stored_bytes;
  };
  const Cut cuts[] = {
      {"nothing written", 0},
      {"inside a changed record, between the bytes of its place", ENTRY_RECORD_SIZE * 6 + 57},
      {"at the end of a changed record", ENTRY_RECORD_SIZE * 4},
      {"inside an unchanged record", ENTRY_RECORD_SIZE * 7 + 3},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.name);
    auto cut = make();
    const std::string before = cut->files.contents(cut->settings.run_data_name);
    cut->files.fail_write_after(0, c.stored_bytes);
    EXPECT_EQ(set_places(*cut, false), E_WRITE);
    const std::string image = cut->files.contents(cut->settings.run_data_name);
    for (int i = 1; i <= 90; ++i) {
      SCOPED_TRACE("slot " + std::to_string(i));
      const EntryRecord r = cut->record(i);
      EXPECT_EQ(cut->event.slot(i).place[0], r.stage[0].place);
      EXPECT_EQ(cut->event.slot(i).status[0], r.stage[0].status);
      // A record is either wholly new or wholly as it was.
      const auto at = static_cast<long>(entry_record_offset(i));
      const std::string_view now(image.data() + at, ENTRY_RECORD_SIZE);
      EXPECT_TRUE(now == std::string_view(expected.data() + at, ENTRY_RECORD_SIZE) ||
                  now == std::string_view(before.data() + at, ENTRY_RECORD_SIZE));
      // The record kept in memory is the one in the file.
      ASSERT_EQ(cut->run_data->read_kept_entry_record(i), ST_FOUND);
      EXPECT_EQ(cut->event.current_record.stage[0].place, r.stage[0].place);
    }
    // The next ranking's batch completes the work.
    EXPECT_EQ(set_places(*cut, false), ST_OK);
    EXPECT_EQ(cut->files.contents(cut->settings.run_data_name), expected);
  }
}

// A record whose places were set and which is then taken whole goes into the
// file once, with both changes, in the one write of the batch.
TEST(RecordBatch, PlacesAndWholeRecordsGoTogether) {
  auto fx = std::make_unique<ResultsEvent>();
  const int cls = fx->add_class({.name = "M21"});
  for (std::uint16_t n = 1; n <= 4; ++n) fx->add_entry(n, finished(cls, at(10, n), mins(30 + n)));
  fx->open();
  Event& event = fx->event;
  const int writes = fx->files.writes();
  RecordBatch batch(fx->event, *fx->run_data);
  ASSERT_TRUE(batch.set_place(1, 0, 9, STATUS_RECORDED | STATUS_PLACE_FIXED));
  ASSERT_TRUE(batch.set_place(2, 0, 8, STATUS_RECORDED));
  ASSERT_TRUE(batch.read(2));
  EXPECT_EQ(event.current_record.stage[0].place, 8);  // the place set shows
  event.current_record.stage[1].start = at(12, 0);
  ASSERT_TRUE(batch.write());
  ASSERT_TRUE(batch.set_place(2, 0, 7, STATUS_RECORDED));  // onto the whole record
  ASSERT_TRUE(batch.read(4));
  event.current_record.age = 33;
  ASSERT_TRUE(batch.write());
  EXPECT_EQ(batch.finish(), ST_OK);
  EXPECT_EQ(fx->files.writes() - writes, 1);
  EXPECT_EQ(batch.written(), 3);
  EXPECT_EQ(fx->record(1).stage[0].place, 9);
  EXPECT_EQ(fx->record(1).stage[0].status, STATUS_RECORDED | STATUS_PLACE_FIXED);
  EXPECT_EQ(fx->record(2).stage[0].place, 7);
  EXPECT_EQ(fx->record(2).stage[1].start, at(12, 0));
  EXPECT_EQ(fx->record(3).stage[0].place, 0);
  EXPECT_EQ(fx->record(4).age, 33);
}

}  // namespace
}  // namespace pivex
