// A result written over a record that lies across a sector boundary, cut by
// the power during its one flush, the disk keeping any of the record's
// sectors: after the restart the record is the old one or the new one, never
// a mix, and a result whose flush returned is there. The copy that makes the
// repair possible is kept at the lookup, so the commit itself still takes one
// flush.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "store/event_store.h"
#include "store/record_tear.h"
#include "store/run_data_format.h"
#include "support/event_fixture.h"

namespace pivex {
namespace {

using testing::EventFixture;

constexpr int kEntries = 240;

std::vector<std::string> entry_lines() {
  std::vector<std::string> lines;
  for (int n = 1; n <= kEntries; ++n) {
    const int minute = n % 60;
    lines.push_back(std::to_string(n) + ",N" + std::to_string(n) + ",,M21," + std::to_string(10 + n / 60) + ":" +
                    (minute < 10 ? "0" : "") + std::to_string(minute));
  }
  return lines;
}

// The record bytes start-up does not derive again (places and fixed marks aside).
std::string result_bytes(const std::string& file, int slot) {
  std::string r = file.substr(entry_record_offset(slot), ENTRY_RECORD_SIZE);
  for (int k = 0; k < STAGES; ++k) {
    const int stage = RECORD_STAGE + k * STAGE_RESULT_SIZE;
    r[stage + STAGE_STATUS] = static_cast<char>(r[stage + STAGE_STATUS] & ~STATUS_PLACE_FIXED);
    r[stage + STAGE_PLACE] = r[stage + STAGE_PLACE + 1] = 0;
  }
  return r;
}

struct Fixture {
  std::unique_ptr<EventFixture> fx = std::make_unique<EventFixture>();
  std::string name;

  Fixture() {
    EXPECT_EQ(fx->create({"&BASE_TIME=9", "@M21,*,1,2:00"}, entry_lines()), 0);
    fx->files.set_page_size(512);
    name = fx->settings.run_data_name;
  }

  // The finish screen's commit of a time for entry `number`: the lookup (the
  // copy kept when `prepared`), the record written and flushed once. True
  // when both returned without an error: the screen would say done.
  bool commit(std::uint16_t number, TimeValue elapsed, bool prepared, int* commit_syncs = nullptr) {
    if (find_entry(fx->event, *fx->run_data, number) != ST_FOUND) return false;
    EntryRecord& r = fx->event.current_record;
    if (prepared) fx->run_data->intent().prepare_result_write(r.slot_index, STAGE_PRE);
    const int syncs = fx->files.syncs();
    StageResult& s = r.stage[STAGE_PRE];
    s.status = STATUS_RECORDED;
    s.elapsed = elapsed;
    s.finish = static_cast<TimeValue>(s.start + elapsed);
    const bool done = fx->run_data->write_record_for_commit() == ST_OK && fx->run_data->finish_record_flush() == ST_OK;
    if (commit_syncs != nullptr) *commit_syncs = fx->files.syncs() - syncs;
    return done;
  }
};

TEST(TornRecord, ACutDuringTheFlushLeavesTheOldOrTheNewRecord) {
  Fixture f;
  std::vector<int> torn_slots;
  for (int slot = 1; slot <= kEntries; ++slot) {
    if (stage_change_can_tear(slot, STAGE_PRE)) torn_slots.push_back(slot);
  }
  ASSERT_GE(torn_slots.size(), 1u);
  const std::string pristine = f.fx->files.contents(f.name);
  int cuts = 0, mixed = 0, lost = 0, restored = 0;
  for (const bool correction : {false, true}) {
    for (const bool prepared : {true, false}) {
      for (const int slot : torn_slots) {
        SCOPED_TRACE("slot " + std::to_string(slot) + (correction ? " correction" : " first result") +
                     (prepared ? "" : " without the lookup's copy"));
        const auto number = static_cast<std::uint16_t>(slot);  // entries fill the slots in order
        f.fx->files.set(f.name, pristine);
        f.fx->files.remove(f.name + ".intent");
        ASSERT_EQ(f.fx->reload(), 0);
        if (correction) {
          ASSERT_TRUE(f.commit(number, 1800, true));
        }
        const std::string before = f.fx->files.contents(f.name);
        const std::string intent = f.fx->files.contents(f.name + ".intent");
        ASSERT_TRUE(f.commit(number, 2400, prepared));
        const std::string after = f.fx->files.contents(f.name);
        ASSERT_NE(result_bytes(before, slot), result_bytes(after, slot));
        for (int stop_at = 0; stop_at <= 4; ++stop_at) {
          for (std::uint32_t seed = 1; seed <= 16; ++seed) {
            SCOPED_TRACE("cut after " + std::to_string(stop_at) + ", seed " + std::to_string(seed));
            f.fx->files.set(f.name, before);
            f.fx->files.set(f.name + ".intent", intent);
            ASSERT_EQ(f.fx->reload(), 0);
            f.fx->files.stop_after(stop_at);
            const bool done = f.commit(number, 2400, prepared);
            f.fx->run_data.reset();
            f.fx->files.power_loss(seed * 977 + static_cast<std::uint32_t>(stop_at));
            f.fx->out.text.clear();
            ASSERT_EQ(f.fx->reload(), 0);
            ++cuts;
            if (f.fx->out.text.find("Rec " + std::to_string(slot)) != std::string::npos) ++restored;
            const std::string now = result_bytes(f.fx->files.contents(f.name), slot);
            if (now != result_bytes(before, slot) && now != result_bytes(after, slot)) {
              ++mixed;
              ADD_FAILURE() << "the record is a mix of the old and the new";
            }
            if (done && now != result_bytes(after, slot)) {
              ++lost;
              ADD_FAILURE() << "a result whose flush returned is gone";
            }
          }
        }
      }
    }
  }
  std::printf("torn records: %zu slots across a sector boundary, %d cuts, mixed %d, lost %d, put back %d\n",
              torn_slots.size(), cuts, mixed, lost, restored);
  EXPECT_GT(restored, 0);  // some cuts did tear a record, and start-up put it back
}

TEST(TornRecord, TheCommitKeepsOneFlushWhenTheLookupKeptTheCopy) {
  Fixture f;
  int torn = 0, whole = 0;
  const auto record = [&](int slot) {
    return f.fx->files.contents(f.name).substr(entry_record_offset(slot), ENTRY_RECORD_SIZE);
  };
  for (int slot = 1; slot <= kEntries; ++slot) {
    SCOPED_TRACE(slot);
    int syncs = 0;
    ASSERT_TRUE(f.commit(static_cast<std::uint16_t>(slot), 2000, true, &syncs));
    EXPECT_EQ(syncs, 1);
    // A second result for the same runner, without the lookup's copy: the
    // store keeps it itself, at the cost of a flush, only where the change
    // can tear.
    const std::string before = record(slot);
    ASSERT_TRUE(f.commit(static_cast<std::uint16_t>(slot), 2300, false, &syncs));
    const std::string after = record(slot);
    const bool can_tear = change_can_tear(entry_record_offset(slot), reinterpret_cast<const std::uint8_t*>(before.data()),
                                          reinterpret_cast<const std::uint8_t*>(after.data()));
    EXPECT_EQ(syncs, can_tear ? 2 : 1);
    (can_tear ? torn : whole) += 1;
  }
  EXPECT_GT(torn, 0);
  EXPECT_GT(whole, 0);
}

// Slot 28's first stage has its elapsed time at the end of one sector and its
// place at the start of the next: a cut during the commit's flush can keep
// the place the commit gave and lose the result. The runner is still out and
// must hold no place after the restart; the lookup's copy puts the record
// back, and start-up says so.
TEST(TornRecord, APlaceThatReachedTheDiskWithoutItsResultIsPutBack) {
  Fixture f;
  const int slot = 28;
  const std::uint32_t stage_at = entry_record_offset(slot) + RECORD_STAGE;
  ASSERT_EQ((stage_at + STAGE_STATUS) / TEAR_UNIT, (stage_at + STAGE_ELAPSED + 1) / TEAR_UNIT);
  ASSERT_NE((stage_at + STAGE_ELAPSED + 1) / TEAR_UNIT, (stage_at + STAGE_PLACE) / TEAR_UNIT);
  ASSERT_TRUE(stage_change_can_tear(slot, STAGE_PRE));
  const std::string before = f.fx->files.contents(f.name);
  ASSERT_EQ(find_entry(f.fx->event, *f.fx->run_data, static_cast<std::uint16_t>(slot)), ST_FOUND);
  f.fx->run_data->intent().prepare_result_write(slot, STAGE_PRE);
  // What the cut left: the record as before but for the sector holding the
  // place (place 1) that the commit wrote.
  std::string torn = before;
  torn[stage_at + STAGE_PLACE] = 1;
  torn[stage_at + STAGE_PLACE + 1] = 0;
  f.fx->run_data.reset();
  f.fx->files.set(f.name, torn);
  f.fx->out.text.clear();
  ASSERT_EQ(f.fx->reload(), 0);
  EXPECT_NE(f.fx->out.text.find("Rec 28"), std::string::npos) << f.fx->out.text;
  EXPECT_EQ(f.fx->event.slot(slot).place[STAGE_PRE], 0);
  EXPECT_EQ(f.fx->files.contents(f.name).substr(entry_record_offset(slot), ENTRY_RECORD_SIZE),
            before.substr(entry_record_offset(slot), ENTRY_RECORD_SIZE));
}

}  // namespace
}  // namespace pivex
