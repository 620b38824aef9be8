// A small event and a scripted console for the editor screens, and the check
// that what the editors leave in memory is what a later start loads.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/sjis_text.h"
#include "store/class_selector.h"
#include "store/event_store.h"
#include "support/console_double.h"
#include "support/event_fixture.h"
#include "support/screen_rig.h"

namespace pivex::testing {

class EditorTest : public ::testing::Test, protected ScreenRig {
 protected:
  void SetUp() override {
    ASSERT_EQ(fx->create({"&BASE_TIME=9", "@M21,F1,1,2:00", "@W21,F1,2,2:00",
                          "$F1,10,12:00,60,*,3,6,1:30,101"},
                         {"101,山田 太郎,やまだ たろう,M21,9:30,25,東京OLC,東京",
                          "102,鈴木 一郎,すずき いちろう,M21,9:40,31,京葉OL,千葉",
                          "103,佐藤 花子,さとう はなこ,W21,,22,OLCふじ,静岡",
                          "104,田中 次郎,たなか じろう,W21,9:50,40,大阪OLC,大阪"}),
              0);
    bind();
  }

  /// Changes the record of entry `number` as the finish screens would and
  /// starts again from the file, so that slots and counters are the loader's.
  void change_record(std::uint16_t number, const std::function<void(EntryRecord&)>& change) {
    ASSERT_TRUE(fx->read(number));
    change(fx->event.current_record);
    ASSERT_EQ(fx->run_data->write_entry_record(), ST_OK);
    ASSERT_EQ(fx->reload(), 0);
    bind();
  }

  /// Runs a screen over the scripted keys; a script that runs out stops the
  /// screen where it waits, so the picture of that moment can be examined.
  void run_until_keys_end(const std::function<void()>& screen) {
    try {
      screen();
    } catch (const KeyScriptExhausted&) {
    }
  }

  int class_index(const char* name) {
    std::string text = name;
    const std::uint8_t i = lookup_class(fx->event.class_area, text, SEL_ANY);
    return is_class_index(i) ? i : 0;
  }

  std::string sjis(const char* utf8) { return platform::to_sjis(utf8); }
  bool output_has(const char* utf8) { return t.output().find(sjis(utf8)) != std::string::npos; }

  /// Loads RUN_DATA again and expects the tables and counters that a later
  /// start builds to be those in memory now.
  void expect_reload_matches_memory() {
    const auto before = std::make_unique<Event>(fx->event);
    ASSERT_EQ(fx->reload(), 0);
    bind();
    const Event& after = fx->event;
    for (int k = 0; k < STAGES; ++k) {
      SCOPED_TRACE("stage " + std::to_string(k));
      EXPECT_EQ(after.counters.starters[k], before->counters.starters[k]);
      EXPECT_EQ(after.counters.remaining[k], before->counters.remaining[k]);
      EXPECT_EQ(after.counters.absent[k], before->counters.absent[k]);
    }
    for (int c = 1; c <= MAX_CLASSES; ++c) {
      SCOPED_TRACE("class " + std::to_string(c));
      const ClassRecord& a = after.cls(c);
      const ClassRecord& b = before->cls(c);
      EXPECT_EQ(a.name, b.name);
      if (a.is_end() && b.is_end()) break;
      EXPECT_EQ(a.next_class, b.next_class);
      EXPECT_EQ(a.flags & (CLASS_FINAL | CLASS_PLACEHOLDER), b.flags & (CLASS_FINAL | CLASS_PLACEHOLDER));
      EXPECT_EQ(a.starter_count, b.starter_count);
      EXPECT_EQ(a.award_places, b.award_places);
      EXPECT_EQ(a.prize_places, b.prize_places);
      EXPECT_EQ(a.time_limit, b.time_limit);
      EXPECT_EQ(a.qualify_places, b.qualify_places);
      EXPECT_EQ(a.start_time, b.start_time);
      EXPECT_EQ(a.advance_order, b.advance_order);
      EXPECT_EQ(a.first_bib, b.first_bib);
    }
    for (int i = 1; i <= MAX_ENTRIES; ++i) {
      SCOPED_TRACE("slot " + std::to_string(i));
      const EntrySlot& a = after.slot(i);
      const EntrySlot& b = before->slot(i);
      EXPECT_EQ(a.entry_number, b.entry_number);
      if (a.entry_number == ENTRY_END && b.entry_number == ENTRY_END) break;
      EXPECT_EQ(a.class_index, b.class_index);
      EXPECT_EQ(a.status, b.status);
      EXPECT_EQ(a.start, b.start);
      EXPECT_EQ(a.finish, b.finish);
      EXPECT_EQ(a.elapsed, b.elapsed);
    }
  }
};

}  // namespace pivex::testing
