// A station's time of day as the event's finish time, and the stage a
// punch belongs to.
#include "finish/punch_lookup.h"

#include <gtest/gtest.h>

namespace pivex {
namespace {

station::PunchTime time_of(std::uint32_t seconds, bool half_day_known = true, std::uint16_t millis = 0) {
  station::PunchTime t;
  t.present = true;
  t.seconds = seconds;
  t.millis = millis;
  t.half_day_known = half_day_known;
  return t;
}

constexpr std::uint32_t hms(int h, int m, int s) { return static_cast<std::uint32_t>(h * 3600 + m * 60 + s); }

TEST(PunchLookup, FinishTimeOfAStationTime) {
  struct Case {
    const char* name;
    station::PunchTime time;
    int base_hour;
    std::uint32_t now;
    TimeValue finish;
  };
  const Case cases[] = {
      {"a time of day", time_of(hms(10, 45, 30), true, 999), 9, hms(10, 46, 0), hms(1, 45, 30)},
      {"at the base hour", time_of(hms(9, 0, 0)), 9, hms(10, 0, 0), 0},
      {"before it", time_of(hms(8, 59, 59)), 9, hms(10, 0, 0), 0},
      {"the last time the event holds", time_of(hms(9, 0, 0) + 0x7FFF), 9, 0, 0x7FFF},
      {"one later", time_of(hms(9, 0, 0) + 0x8000), 9, 0, 0},
      // A 12-hour punch (SI-Card 5): the half the event lies in, whatever
      // the computer's clock says.
      {"12-hour, morning", time_of(hms(10, 45, 30), false), 9, hms(3, 0, 0), hms(1, 45, 30)},
      {"12-hour, afternoon", time_of(hms(1, 15, 0), false), 9, hms(13, 20, 0), hms(4, 15, 0)},
      {"12-hour, given as afternoon", time_of(hms(13, 15, 0), false), 9, hms(23, 0, 0), hms(4, 15, 0)},
      {"12-hour, base hour 20", time_of(hms(9, 30, 0), false), 20, hms(12, 0, 0), hms(1, 30, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(finish_of_punch(c.time, c.base_hour, c.now), c.finish);
  }
  EXPECT_EQ(finish_of_punch(station::PunchTime{}, 9, 0), 0);
}

TEST(PunchLookup, StageFollowsTheRunner) {
  EntryRecord r;
  r.stage[STAGE_PRE].class_index = 3;
  r.stage[STAGE_PRE].start = 100;
  EXPECT_EQ(stage_of_punch(r), STAGE_PRE);  // no result yet
  r.stage[STAGE_PRE].status = STATUS_RECORDED;
  EXPECT_EQ(stage_of_punch(r), STAGE_PRE);  // no final: a second punch of the preliminary
  r.stage[STAGE_FINAL].class_index = 1;
  r.stage[STAGE_FINAL].start = MARK_FINAL_OPEN;
  EXPECT_EQ(stage_of_punch(r), STAGE_FINAL);  // in a final (its start not calculated: told at lookup)
  r.stage[STAGE_FINAL].start = 0;
  EXPECT_EQ(stage_of_punch(r), STAGE_PRE);    // not in the final
  r.stage[STAGE_FINAL].start = 9000;
  r.stage[STAGE_PRE].status = STATUS_DNF;
  EXPECT_EQ(stage_of_punch(r), STAGE_FINAL);  // any result of the preliminary
}

}  // namespace
}  // namespace pivex
