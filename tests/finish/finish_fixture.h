// A small race for the finish-screen tests: one final fed by two preliminary
// classes, a preliminary class without final, entries 12..21, and entry 22
// without a start time. The screens run on the console double; after each
// committed action the tests load RUN_DATA again and compare it with memory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/event.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "support/console_double.h"
#include "support/event_fixture.h"
#include "support/screen_rig.h"

namespace pivex::testing {

inline const std::vector<std::string> kFinishClassLines = {
    "&BASE_TIME=9",
    "$F2,5,12:30,0,*,3,6,2:00,0",
    "$F1,2,12:00,60,F2,3,6,2:00,0",
    "@M21,F1,1,2:00",
    "@W21,F1,2,2:00",
    "@M35,*,1,2:00",
};

inline const std::vector<std::string> kFinishEntryLines = {
    "12,山田 太郎,やまだ たろう,M21,10:00,25,東京OLC,東京",
    "13,鈴木 花子,すずき はなこ,W21,10:02,30,大阪OLC,大阪",
    "14,佐藤 次郎,さとう じろう,M21,10:04,40,京都OLC,京都",
    "15,田中 三郎,たなか さぶろう,M35,10:06,50,神戸OLC,兵庫",
    "16,高橋 四郎,たかはし しろう,M21,10:08,22,札幌OLC,北海道",
    "17,伊藤 五郎,いとう ごろう,W21,10:10,23,仙台OLC,宮城",
    "18,渡辺 六郎,わたなべ ろくろう,M35,10:12,24,横浜OLC,神奈川",
    "19,中村 七郎,なかむら しちろう,M21,10:14,26,名古屋OLC,愛知",
    "20,小林 八郎,こばやし はちろう,W21,10:16,27,広島OLC,広島",
    "21,加藤 九郎,かとう くろう,M35,10:18,28,福岡OLC,福岡",
    "22,吉田 十郎,よしだ じゅうろう,M21,,29,金沢OLC,石川",
};

/// TimeValue of a clock time in the fixture's event (base hour 9).
constexpr TimeValue at(int h, int m, int s = 0) {
  return static_cast<TimeValue>((h - 9) * 3600 + m * 60 + s);
}

class FinishTest : public ::testing::Test, protected ScreenRig {
 protected:
  void SetUp() override {
    ASSERT_EQ(fx->create(kFinishClassLines, kFinishEntryLines), 0);
    fx->settings.printer.printer_type = PrinterType::None;
    bind();
  }

  int class_index(std::string_view name) const {
    for (int i = 1; i <= MAX_CLASSES; ++i) {
      if (class_name(fx->event.cls(i)) == name) return i;
    }
    ADD_FAILURE() << "no class " << name;
    return 0;
  }

  EntrySlot& slot(std::uint16_t number) { return fx->event.slot(fx->slot_of(number)); }
  EventCounters& counters() { return fx->event.counters; }

  /// Gives entry `number` a final stage in `final_name` starting at `start`,
  /// as the final calculation would, and reloads so that every counter is
  /// the loader's.
  void give_final(std::uint16_t number, std::string_view final_name, TimeValue start) {
    ASSERT_TRUE(fx->read(number));
    StageResult& fin = fx->event.current_record.stage[STAGE_FINAL];
    fin.class_index = static_cast<std::uint8_t>(class_index(final_name));
    fin.start = start;
    EntrySlot& s = slot(number);
    s.class_index[STAGE_FINAL] = fin.class_index;
    s.start[STAGE_FINAL] = start;
    ASSERT_EQ(fx->run_data->write_entry_record(), 0);
    ASSERT_EQ(fx->reload(), 0);
    bind();
  }

  /// Runs `screen` until the key script is used up (the screen then waits
  /// for a key that does not come).
  template <typename Screen>
  void run_until_script_ends(Screen screen) {
    EXPECT_THROW(screen(ctx), KeyScriptExhausted);
  }

  /// Loads RUN_DATA again, as the next start would, and requires the same
  /// slots and counters as memory held. Memory is the reloaded event afterwards.
  void expect_file_matches_memory(bool compare_latest_finish = true) {
    auto before = std::make_unique<Event>(fx->event);
    ASSERT_EQ(fx->reload(), 0);
    bind();
    const Event& after = fx->event;
    for (int i = 1; i <= MAX_ENTRIES && before->slot(i).entry_number != 0; ++i) {
      SCOPED_TRACE("slot " + std::to_string(i));
      const EntrySlot& a = before->slot(i);
      const EntrySlot& b = after.slot(i);
      EXPECT_EQ(a.entry_number, b.entry_number);
      for (int k = 0; k < STAGES; ++k) {
        SCOPED_TRACE("stage " + std::to_string(k));
        EXPECT_EQ(a.class_index[k], b.class_index[k]);
        EXPECT_EQ(a.status[k], b.status[k]);
        EXPECT_EQ(a.start[k], b.start[k]);
        EXPECT_EQ(a.finish[k], b.finish[k]);
        EXPECT_EQ(a.elapsed[k], b.elapsed[k]);
        EXPECT_EQ(a.place[k], b.place[k]);
      }
    }
    for (int k = 0; k < STAGES; ++k) {
      EXPECT_EQ(before->counters.starters[k], after.counters.starters[k]) << "stage " << k;
      EXPECT_EQ(before->counters.remaining[k], after.counters.remaining[k]) << "stage " << k;
      EXPECT_EQ(before->counters.absent[k], after.counters.absent[k]) << "stage " << k;
    }
    if (compare_latest_finish) {
      EXPECT_EQ(before->counters.latest_finish, after.counters.latest_finish);
    }
    for (int c = 1; c <= MAX_CLASSES && !after.cls(c).is_end(); ++c) {
      EXPECT_EQ(before->cls(c).starter_count, after.cls(c).starter_count) << "class " << c;
    }
  }

};

}  // namespace pivex::testing
