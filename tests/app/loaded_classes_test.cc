// The completion flag of each class after a later start: what the rankings
// had set in memory is set again from the entries, without writing.
#include "app/loaded_classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/event_fixture.h"

namespace pivex {
namespace {

using testing::EventFixture;

// Gives entry `number` a result (or takes it back) in its preliminary stage,
// in the record only, as a committed result is on file.
void set_result(EventFixture& fx, std::uint16_t number, std::uint8_t status, TimeValue finish) {
  ASSERT_TRUE(fx.read(number));
  StageResult& pre = fx.event.current_record.stage[0];
  pre.status = status;
  pre.finish = finish;
  pre.elapsed = finish == 0 ? 0 : static_cast<TimeValue>(finish - pre.start);
  ASSERT_EQ(fx.run_data->write_entry_record(), ST_OK);
}

int class_named(const Event& event, const std::string& name) {
  for (int c = 1; c <= MAX_CLASSES; ++c) {
    if (std::string(reinterpret_cast<const char*>(event.cls(c).name.data())) == name) return c;
  }
  return 0;
}

TEST(LoadedClassesTest, CompletionFollowsTheEntriesAfterLoading) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> m21_status;  // entries 101, 102 (103 has no start)
    bool file_flag;                        // CLASS_COMPLETE as last written
    bool complete;
  };
  const std::vector<Case> cases = {
      {"everybody in, flag never written", {STATUS_RECORDED, STATUS_DNS}, false, true},
      {"one still out, stale flag on file", {STATUS_RECORDED, 0}, true, false},
      {"nobody in", {0, 0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fx = std::make_unique<EventFixture>();
    ASSERT_EQ(fx->create({"&BASE_TIME=9", "@M21,F1,1,2:00", "@W21,*,1,2:00", "$F1,10,12:00,60,*,3,6,1:30,101"},
                         {"101,山田 太郎,やまだ たろう,M21,9:30,25,東京OLC,東京",
                          "102,鈴木 一郎,すずき いちろう,M21,9:32,30,,大阪",
                          "103,佐藤 次郎,さとう じろう,M21,,31,,京都",
                          "201,田中 花子,たなか はなこ,W21,9:40,22,,東京"}),
              0);
    const std::uint16_t numbers[] = {101, 102};
    for (int i = 0; i < 2; ++i) {
      const std::uint8_t st = c.m21_status[static_cast<std::size_t>(i)];
      if (st != 0) set_result(*fx, numbers[i], st, 3600);
    }
    const int m21 = class_named(fx->event, "M21");
    ASSERT_NE(m21, 0);
    if (c.file_flag) {
      fx->event.cls(m21).flags |= CLASS_COMPLETE;
      ASSERT_EQ(fx->run_data->write_class_area(), ST_OK);
    }
    ASSERT_EQ(fx->reload(), 0);
    const std::string file_before = fx->files.contents("RUN_DATA");

    restore_class_completion(fx->event);

    EXPECT_EQ((fx->event.cls(m21).flags & CLASS_COMPLETE) != 0, c.complete);
    // W21's only runner is out; the final class has no starters yet and is
    // left as it was.
    EXPECT_EQ(fx->event.cls(class_named(fx->event, "W21")).flags & CLASS_COMPLETE, 0);
    EXPECT_EQ(fx->event.cls(class_named(fx->event, "F1")).flags, CLASS_FINAL);
    EXPECT_EQ(fx->files.contents("RUN_DATA"), file_before);
  }
}

}  // namespace
}  // namespace pivex
