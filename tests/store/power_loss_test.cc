// The power failing at any write, sync or rename: after it comes back, the
// run data file is absent or complete, and every change whose sync returned
// is there. (The kill test covers a killed program; this one also drops what
// the disk had not been told to keep, or keeps any first writes of each page
// since the last sync: seed 0 keeps none, the others draw them.)
#include <gtest/gtest.h>

#include <memory>

#include "store/edited_entry.h"
#include "store/event_store.h"
#include "support/event_fixture.h"

namespace pivex {
namespace {

using testing::EventFixture;

constexpr int kEntries = 30;

const std::vector<std::string> kClasses = {"$F1,10,12:00,60,*,3,6,1:30", "@M21,F1,1,2:00"};

std::vector<std::string> entry_lines() {
  std::vector<std::string> lines;
  for (int n = 1; n <= kEntries; ++n) lines.push_back(std::to_string(n) + ",N" + std::to_string(n) + ",,M21,10:00");
  return lines;
}

// The cut: seed 0 keeps nothing unsynced, the others draw which first
// writes of each page the disk kept.
void cut(EventFixture& fx, std::uint32_t seed, int stop_at) {
  if (seed == 0) {
    fx.files.power_loss();
  } else {
    fx.files.power_loss(seed * 31 + static_cast<std::uint32_t>(stop_at));
  }
}

constexpr std::uint32_t kSeeds = 6;

TEST(PowerLoss, DuringTheImport) {
  std::string complete;
  {
    auto fx = std::make_unique<EventFixture>();
    ASSERT_EQ(fx->create(kClasses, entry_lines()), 0);
    complete = fx->files.contents("RUN_DATA");
  }
  bool finished = false;
  for (int stop_at = 0; !finished; ++stop_at) {
    ASSERT_LT(stop_at, 500);
    for (std::uint32_t seed = 0; seed < kSeeds; ++seed) {
      SCOPED_TRACE("stop after " + std::to_string(stop_at) + ", seed " + std::to_string(seed));
      auto fx = std::make_unique<EventFixture>();
      fx->files.stop_after(stop_at);
      finished = fx->create(kClasses, entry_lines()) == 0;
      fx->run_data.reset();
      cut(*fx, seed, stop_at);
      if (fx->files.exists("RUN_DATA")) {
        ASSERT_EQ(fx->files.contents("RUN_DATA"), complete) << "RUN_DATA present but not complete";
      }
      ASSERT_EQ(fx->reload(), 0);
      EXPECT_EQ(fx->slot_of(kEntries), kEntries);
      EXPECT_EQ(fx->event.counters.starters[0], kEntries);
    }
  }
}

TEST(PowerLoss, DuringRecordWrites) {
  auto fx = std::make_unique<EventFixture>();
  ASSERT_EQ(fx->create(kClasses, entry_lines()), 0);
  const std::string pristine = fx->files.contents("RUN_DATA");
  bool finished = false;
  for (int stop_at = 0; !finished; ++stop_at) {
    ASSERT_LT(stop_at, 500);
    for (std::uint32_t seed = 0; seed < kSeeds; ++seed) {
      SCOPED_TRACE("stop after " + std::to_string(stop_at) + ", seed " + std::to_string(seed));
      fx->files.set("RUN_DATA", pristine);
      ASSERT_EQ(fx->reload(), 0);
      fx->files.stop_after(stop_at);
      int committed = 0;
      finished = true;
      for (std::uint16_t n = 1; n <= kEntries; ++n) {
        ASSERT_EQ(find_entry(fx->event, *fx->run_data, n), ST_FOUND);
        StageResult& s = fx->event.current_record.stage[STAGE_PRE];
        s.status = STATUS_RECORDED;
        s.finish = static_cast<TimeValue>(s.start + 900 + n);
        s.elapsed = static_cast<TimeValue>(900 + n);
        if (store_edited_entry(*fx->run_data, fx->event) != ST_OK || fx->run_data->sync() != ST_OK) {
          finished = false;
          break;
        }
        committed = n;
      }
      cut(*fx, seed, stop_at);
      ASSERT_EQ(fx->reload(), 0);
      int with_result = 0;
      for (int slot = 1; slot <= kEntries; ++slot) {
        const EntrySlot& e = fx->event.slot(slot);
        const bool has = (e.status[STAGE_PRE] & STATUS_RECORDED) != 0;
        if (e.entry_number <= committed) {
          EXPECT_TRUE(has) << "synced change of entry " << e.entry_number << " lost";
        }
        if (e.entry_number > committed + 1) {
          EXPECT_FALSE(has) << "entry " << e.entry_number << " changed before its turn";
        }
        if (has) {
          // Never half written: the time and its elapsed time together.
          EXPECT_EQ(e.elapsed[STAGE_PRE], 900 + e.entry_number);
          EXPECT_EQ(e.finish[STAGE_PRE], e.start[STAGE_PRE] + 900 + e.entry_number);
        }
        with_result += has ? 1 : 0;
      }
      EXPECT_EQ(fx->event.counters.remaining[0], kEntries - with_result);
      EXPECT_EQ(fx->event.cls(2).ranked_count, with_result);
    }
  }
}

}  // namespace
}  // namespace pivex
