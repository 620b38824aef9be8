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
    RecordBatch batch(*fx->run_data);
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
    RecordBatch batch(*fx->run_data);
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

}  // namespace
}  // namespace pivex
