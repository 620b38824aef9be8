// Every class ranked again at a later start: the completion flag, the places
// and fixed marks as the entries give them, whatever the file held; only what
// differs is written, in one sync.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "results/class_ranking.h"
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

TEST(RankEveryClass, CompletionFollowsTheEntriesAfterLoading) {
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

    ASSERT_EQ(rank_every_class(fx->event, *fx->run_data), ST_OK);

    EXPECT_EQ((fx->event.cls(m21).flags & CLASS_COMPLETE) != 0, c.complete);
    // W21's only runner is out; the final class has no starters yet and is
    // left as it was.
    EXPECT_EQ(fx->event.cls(class_named(fx->event, "W21")).flags & CLASS_COMPLETE, 0);
    EXPECT_EQ(fx->event.cls(class_named(fx->event, "F1")).flags, CLASS_FINAL);
    // What was written is what memory holds, and all of it is synced.
    const std::string written = fx->files.contents("RUN_DATA");
    fx->files.power_loss();
    EXPECT_EQ(fx->files.contents("RUN_DATA"), written);
  }
}

// Places left stale (here: the results written without any ranking, as a
// cut after each commit's own flush leaves them) are put right at the start
// with one sync; a second start finds nothing to write.
TEST(RankEveryClass, StalePlacesAreWrittenOnceAndACleanFileIsNotWritten) {
  auto fx = std::make_unique<EventFixture>();
  ASSERT_EQ(fx->create({"&BASE_TIME=9", "@M21,*,1,2:00", "@W21,*,1,2:00"},
                       {"101,A,,M21,9:30", "102,B,,M21,9:31", "103,C,,M21,9:32", "201,D,,W21,9:40",
                        "202,E,,W21,9:41"}),
            0);
  // Results keyed in an order that moves the places of earlier finishers.
  const struct {
    std::uint16_t number;
    TimeValue finish;
  } results[] = {{101, 3900}, {102, 3700}, {201, 4000}, {103, 3600}};
  for (const auto& r : results) set_result(*fx, r.number, STATUS_RECORDED, r.finish);
  ASSERT_EQ(fx->run_data->sync(), ST_OK);
  ASSERT_EQ(fx->reload(), 0);

  const int writes = fx->files.writes();
  const int syncs = fx->files.syncs();
  ASSERT_EQ(rank_every_class(fx->event, *fx->run_data), ST_OK);
  EXPECT_GT(fx->files.writes(), writes);
  EXPECT_EQ(fx->files.syncs(), syncs + 1);
  // M21 by elapsed time: 103 (28:00), 102 (30:40), 101 (35:00); W21: 201
  // alone, 202 still out.
  const std::uint16_t expected[][2] = {{103, 1}, {102, 2}, {101, 3}, {201, 1}, {202, 0}};
  const auto check = [&](const Event& event) {
    for (const auto& e : expected) {
      SCOPED_TRACE(e[0]);
      const EntrySlot& s = event.slot(fx->slot_of(e[0]));
      EXPECT_EQ(s.place[0], e[1]);
    }
    // Nobody of M21 is out: every place fixed; W21 still has a runner out
    // who started after the latest finish, so none of its places is.
    EXPECT_NE(event.slot(fx->slot_of(101)).status[0] & STATUS_PLACE_FIXED, 0);
    EXPECT_EQ(event.slot(fx->slot_of(201)).status[0] & STATUS_PLACE_FIXED, 0);
  };
  check(fx->event);
  fx->files.power_loss();
  ASSERT_EQ(fx->reload(), 0);
  check(fx->event);  // on the disk, as loaded

  const std::string clean = fx->files.contents("RUN_DATA");
  const int clean_writes = fx->files.writes();
  const int clean_syncs = fx->files.syncs();
  ASSERT_EQ(rank_every_class(fx->event, *fx->run_data), ST_OK);
  EXPECT_EQ(fx->files.writes(), clean_writes);
  EXPECT_EQ(fx->files.syncs(), clean_syncs);
  EXPECT_EQ(fx->files.contents("RUN_DATA"), clean);
}

// The start ranks as every ranking does, lists included: each class's head is
// the first slot of its ranking list, and the first class-area write after
// the start (a class edit) carries it. A class without starters keeps the
// head the file held; a class whose list is empty keeps a never-built head.
TEST(RankEveryClass, TheStartBuildsEveryRankingListAndItsHead) {
  auto fx = std::make_unique<EventFixture>();
  ASSERT_EQ(fx->create({"&BASE_TIME=9", "@M21,F1,1,2:00", "@W21,*,1,2:00", "@M35,*,1,2:00",
                        "$F1,10,12:00,60,*,3,6,1:30,101"},
                       {"101,A,,M21,9:30", "102,B,,M21,9:31", "103,C,,M21,9:32", "201,D,,W21,9:40",
                        "202,E,,W21,9:41"}),
            0);
  // M21: 102 fastest, then 103, then 101; W21: both still out.
  set_result(*fx, 101, STATUS_RECORDED, 3900);
  set_result(*fx, 102, STATUS_RECORDED, 3700);
  set_result(*fx, 103, STATUS_RECORDED, 3800);
  const int m21 = class_named(fx->event, "M21");
  const int w21 = class_named(fx->event, "W21");
  const int m35 = class_named(fx->event, "M35");
  const int f1 = class_named(fx->event, "F1");
  // Heads as a file holds them before any ranking, and a stale one for the
  // class without starters.
  fx->event.cls(m35).list_head = 77;
  ASSERT_EQ(fx->run_data->write_class_area(), ST_OK);
  ASSERT_EQ(fx->run_data->sync(), ST_OK);
  ASSERT_EQ(fx->reload(), 0);
  ASSERT_EQ(fx->event.cls(m21).list_head, 0);

  ASSERT_EQ(rank_every_class(fx->event, *fx->run_data), ST_OK);
  // The ranking list of M21 in memory, by result.
  EXPECT_EQ(fx->event.cls(m21).list_head, fx->slot_of(102));
  EXPECT_EQ(fx->event.slot(fx->slot_of(102)).next, fx->slot_of(103));
  EXPECT_EQ(fx->event.slot(fx->slot_of(103)).next, fx->slot_of(101));
  EXPECT_EQ(fx->event.slot(fx->slot_of(101)).next, TAIL_BASE + m21);
  // The class edit's write after the start.
  ASSERT_EQ(fx->run_data->write_class_area(), ST_OK);
  ASSERT_EQ(fx->run_data->sync(), ST_OK);
  ASSERT_EQ(fx->reload(), 0);

  const Event& e = fx->event;
  const struct {
    int cls;
    int head;
  } heads[] = {{m21, fx->slot_of(102)}, {w21, 0}, {m35, 77}, {f1, 0}};
  for (const auto& h : heads) {
    SCOPED_TRACE(h.cls);
    EXPECT_EQ(e.cls(h.cls).list_head, h.head);
  }
}

}  // namespace
}  // namespace pivex
