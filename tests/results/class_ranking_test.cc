#include "results/class_ranking.h"

#include <vector>

#include <gtest/gtest.h>

#include "results/record_batch.h"
#include "results_event.h"
#include "store/class_selector.h"

namespace pivex {
namespace {

using namespace results_test;

/// Entry numbers of the list that starts at `first`, up to the sentinel.
std::vector<std::uint16_t> walk(const Event& event, int first) {
  std::vector<std::uint16_t> numbers;
  for (int i = first; i >= 1 && i < TAIL_BASE && numbers.size() <= MAX_ENTRIES; i = event.slot(i).next) {
    numbers.push_back(event.slot(i).entry_number);
  }
  return numbers;
}

struct EntrySpec {
  std::uint16_t number;
  StageResult pre;
};

struct Expected {
  std::uint16_t number;
  std::uint16_t place;
  bool fixed;
};

struct RankCase {
  const char* name;
  std::uint16_t time_limit;
  TimeValue latest_finish;
  std::vector<EntrySpec> entries;
  std::vector<std::uint16_t> order;
  std::vector<Expected> places;
  std::uint8_t flags;  // CLASS_COMPLETE / CLASS_OUT_OF_LIMIT after the ranking
  std::uint16_t ranked;
};

StageResult with_place(StageResult r, std::uint16_t place) {
  r.place = place;
  return r;
}

constexpr std::uint16_t kNoLimit = 0xEFFF;

TEST(RankClass, EdgeCases) {
  const std::vector<RankCase> cases = {
      {"results 30 31 31 33 share places 1 2 2 4", kNoLimit, at(11, 0),
       {{1, finished(1, at(10, 0), mins(30))},
        {2, finished(1, at(10, 1), mins(31))},
        {3, finished(1, at(10, 2), mins(31))},
        {4, finished(1, at(10, 3), mins(33))}},
       {1, 3, 2, 4},
       {{1, 1, true}, {2, 2, true}, {3, 2, true}, {4, 4, true}},
       CLASS_COMPLETE, 4},
      {"tie: the 10:02 starter first, inserted second", kNoLimit, at(11, 0),
       {{1, finished(1, at(10, 0), mins(40))}, {2, finished(1, at(10, 2), mins(40))}},
       {2, 1}, {{1, 1, true}, {2, 1, true}}, CLASS_COMPLETE, 2},
      {"tie: the 10:02 starter first, inserted first", kNoLimit, at(11, 0),
       {{1, finished(1, at(10, 2), mins(40))}, {2, finished(1, at(10, 0), mins(40))}},
       {1, 2}, {{1, 1, true}, {2, 1, true}}, CLASS_COMPLETE, 2},
      {"time limit 0 places nobody", 0, at(11, 0),
       {{1, with_place(finished(1, at(10, 0), mins(30)), 5)},
        {2, with_place(finished(1, at(10, 1), mins(31)), 6)}},
       {1, 2}, {{1, 5, false}, {2, 6, false}}, CLASS_COMPLETE, 0},
      {"over the limit: listed after, keeps its place, stops the numbering", mins(60), at(12, 0),
       {{1, with_place(finished(1, at(10, 0), mins(61)), 3)},
        {2, finished(1, at(10, 1), mins(50))},
        {3, finished(1, at(10, 2), mins(59, 59))}},
       {2, 3, 1}, {{1, 3, false}, {2, 1, true}, {3, 2, true}}, CLASS_COMPLETE, 2},
      {"one out for 40 minutes: below 40:00 fixed, 40:00 and more open", kNoLimit, at(11, 0),
       {{1, finished(1, at(10, 0), mins(39, 59))},
        {2, finished(1, at(10, 1), mins(40))},
        {3, finished(1, at(10, 2), mins(41))},
        {4, out(1, at(10, 20))}},
       {1, 2, 3}, {{1, 1, true}, {2, 2, false}, {3, 3, false}}, 0, 3},
      {"a runner out who started after the latest finish fixes nothing", kNoLimit, at(11, 0),
       {{1, finished(1, at(10, 0), mins(20))}, {2, out(1, at(11, 5))}},
       {1}, {{1, 1, false}}, 0, 1},
      {"marks follow real results: DNQ, penalties by count, DNF, DNS; no place", kNoLimit,
       at(11, 0),
       {{1, marked(1, at(10, 0), STATUS_DNS, MARK_DNS)},
        {2, marked(1, at(10, 1), STATUS_DNF, MARK_DNF)},
        {3, marked(1, at(10, 2), STATUS_PENALTY, MARK_PENALTY + 2)},
        {4, marked(1, at(10, 3), STATUS_PENALTY, MARK_PENALTY + 1)},
        {5, marked(1, at(10, 4), STATUS_DNQ, MARK_DNQ)},
        {6, finished(1, at(10, 5), mins(45))}},
       {6, 5, 4, 3, 2, 1},
       {{6, 1, true}, {5, 0, false}, {4, 0, false}, {3, 0, false}, {2, 0, false}, {1, 0, false}},
       CLASS_COMPLETE, 1},
      {"a reference result is numbered like any other", kNoLimit, at(11, 0),
       {{1, {1, STATUS_RECORDED | STATUS_REFERENCE, at(10, 0), at(10, 30), mins(30), 0}},
        {2, finished(1, at(10, 1), mins(31))}},
       {1, 2}, {{1, 1, true}, {2, 2, true}}, CLASS_COMPLETE, 2},
      {"everybody out already over the limit: out of limit, not complete", mins(60), at(12, 0),
       {{1, finished(1, at(10, 0), mins(45))}, {2, out(1, at(10, 30))}},
       {1}, {{1, 1, true}}, CLASS_OUT_OF_LIMIT, 1},
      {"a runner out without a start time is not waited for", kNoLimit, at(11, 0),
       {{1, finished(1, at(10, 0), mins(45))}, {2, out(1, MARK_NONE)}},
       {1}, {{1, 1, true}}, CLASS_COMPLETE, 1},
      {"results of 0:00 still take place 1", kNoLimit, at(11, 0),
       {{1, finished(1, at(10, 0), 0)},
        {2, finished(1, at(10, 1), 0)},
        {3, finished(1, at(10, 2), mins(5))}},
       {2, 1, 3}, {{1, 1, true}, {2, 1, true}, {3, 3, true}}, CLASS_COMPLETE, 3},
  };

  for (const RankCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto fx = std::make_unique<ResultsEvent>();
    const int cls = fx->add_class({.name = "M21", .time_limit = c.time_limit});
    for (const EntrySpec& e : c.entries) fx->add_entry(e.number, e.pre);
    fx->open();
    Event& event = fx->event;
    event.counters.latest_finish = c.latest_finish;

    StatusCode status = E_PROGRAM;
    EXPECT_EQ(rank_class(event, *fx->run_data, cls, &status), c.ranked);
    EXPECT_EQ(status, ST_OK);
    EXPECT_EQ(event.cls(cls).ranked_count, c.ranked);
    EXPECT_EQ(walk(event, event.cls(cls).list_head), c.order);
    EXPECT_EQ(event.cls(cls).flags & (CLASS_COMPLETE | CLASS_OUT_OF_LIMIT), c.flags);
    for (const Expected& x : c.places) {
      SCOPED_TRACE("entry " + std::to_string(x.number));
      const int slot = fx->slot_of(x.number);
      EXPECT_EQ(event.slot(slot).place[0], x.place);
      EXPECT_EQ((event.slot(slot).status[0] & STATUS_PLACE_FIXED) != 0, x.fixed);
      const EntryRecord r = fx->record(slot);
      EXPECT_EQ(r.stage[0].place, x.place);
      EXPECT_EQ(r.stage[0].status, event.slot(slot).status[0]);
    }
  }
}

TEST(RankClass, ClassWithoutStartersReturnsZeroAndChangesNothing) {
  auto fx = std::make_unique<ResultsEvent>();
  const int cls = fx->add_class({.name = "M21"});
  fx->add_entry(1, out(cls, MARK_NONE));
  fx->open();
  fx->event.cls(cls).list_head = 7;
  const int writes = fx->files.writes();
  EXPECT_EQ(rank_class(fx->event, *fx->run_data, cls), 0);
  EXPECT_EQ(fx->event.cls(cls).list_head, 7);
  EXPECT_EQ(fx->event.cls(cls).flags & CLASS_COMPLETE, 0);
  EXPECT_EQ(fx->files.writes(), writes);
}

TEST(RankClass, OutOfLimitIsNeverCleared) {
  auto fx = std::make_unique<ResultsEvent>();
  const int cls = fx->add_class({.name = "M21", .time_limit = mins(60)});
  fx->add_entry(1, finished(cls, at(10, 0), mins(45)));
  fx->add_entry(2, out(cls, at(10, 30)));
  fx->open();
  fx->event.counters.latest_finish = at(12, 0);
  rank_class(fx->event, *fx->run_data, cls);
  ASSERT_NE(fx->event.cls(cls).flags & CLASS_OUT_OF_LIMIT, 0);
  // The operator corrects the latest finish back: the margin drops below the limit.
  fx->event.counters.latest_finish = at(10, 45);
  rank_class(fx->event, *fx->run_data, cls);
  EXPECT_NE(fx->event.cls(cls).flags & CLASS_OUT_OF_LIMIT, 0);
  EXPECT_EQ(fx->event.slot(1).status[0] & STATUS_PLACE_FIXED, 0);
}

// A ranking rewrites only the records whose place or fixed mark changes,
// syncs once, and leaves the file byte for byte as a rewrite of every placed
// record would.
TEST(RankClass, RewritesOnlyChangedRecordsAndSyncsOnce) {
  auto fx = std::make_unique<ResultsEvent>();
  const int cls = fx->add_class({.name = "M21"});
  constexpr int kEntries = 200;
  for (int n = 1; n <= kEntries; ++n) {
    const TimeValue start = at(10, 0) + static_cast<TimeValue>(n * 30);
    fx->add_entry(static_cast<std::uint16_t>(n),
                  n == 150 ? out(cls, start) : finished(cls, start, mins(30) + n * 7));
  }
  fx->open();
  Event& event = fx->event;
  event.counters.latest_finish = at(13, 0);

  int writes = fx->files.writes();
  int syncs = fx->files.syncs();
  rank_class(event, *fx->run_data, cls);
  EXPECT_EQ(fx->files.writes() - writes, 1);  // every place is new: one stretch of records
  EXPECT_EQ(fx->files.syncs() - syncs, 1);

  writes = fx->files.writes();
  syncs = fx->files.syncs();
  rank_class(event, *fx->run_data, cls);
  EXPECT_EQ(fx->files.writes() - writes, 0);
  EXPECT_EQ(fx->files.syncs() - syncs, 0);

  // Entry 150 comes in between entries 20 and 21: the places behind it move.
  const int slot = fx->slot_of(150);
  const std::string before = fx->files.contents(fx->settings.run_data_name);
  std::vector<std::pair<std::uint16_t, std::uint8_t>> old_state;
  for (int i = 1; i <= kEntries; ++i) old_state.emplace_back(event.slot(i).place[0], event.slot(i).status[0]);
  ASSERT_EQ(fx->run_data->read_entry_record(slot), ST_FOUND);
  StageResult result = finished(cls, event.slot(slot).start[0], mins(30) + 20 * 7 + 3);
  event.current_record.stage[0] = result;
  ASSERT_EQ(fx->run_data->write_entry_record(), ST_OK);
  EntrySlot& s = event.slot(slot);
  s.status[0] = result.status;
  s.finish[0] = result.finish;
  s.elapsed[0] = result.elapsed;
  old_state[static_cast<std::size_t>(slot - 1)] = {s.place[0], s.status[0]};
  const std::string with_result = fx->files.contents(fx->settings.run_data_name);

  writes = fx->files.writes();
  syncs = fx->files.syncs();
  rank_class(event, *fx->run_data, cls);
  int changed = 0;
  for (int i = 1; i <= kEntries; ++i) {
    if (old_state[static_cast<std::size_t>(i - 1)] !=
        std::make_pair(event.slot(i).place[0], event.slot(i).status[0])) {
      ++changed;
    }
  }
  EXPECT_EQ(changed, kEntries - 20);  // the newcomer and the 179 behind it
  EXPECT_EQ(fx->files.writes() - writes, 1);
  EXPECT_EQ(fx->files.syncs() - syncs, 1);

  // Expected bytes: the file before, each placed record with its place and
  // status patched to the slot's.
  std::string expected = with_result;
  for (int i = 1; i <= kEntries; ++i) {
    const std::size_t at_stage = entry_record_offset(i) + RECORD_STAGE;
    expected[at_stage + STAGE_STATUS] = static_cast<char>(event.slot(i).status[0]);
    expected[at_stage + STAGE_PLACE] = static_cast<char>(event.slot(i).place[0] & 0xFF);
    expected[at_stage + STAGE_PLACE + 1] = static_cast<char>(event.slot(i).place[0] >> 8);
  }
  EXPECT_EQ(fx->files.contents(fx->settings.run_data_name), expected);
  EXPECT_NE(before, expected);
}

TEST(RankClass, FailedWriteLeavesTheSlotForTheNextRanking) {
  auto fx = std::make_unique<ResultsEvent>();
  const int cls = fx->add_class({.name = "M21"});
  fx->add_entry(1, finished(cls, at(10, 0), mins(30)));
  fx->add_entry(2, finished(cls, at(10, 1), mins(31)));
  fx->open();
  fx->files.fail_write_after(0, ENTRY_RECORD_SIZE);  // the write stores the first record only
  StatusCode status = ST_OK;
  EXPECT_EQ(rank_class(fx->event, *fx->run_data, cls, &status), 2);
  EXPECT_EQ(status, E_WRITE);
  EXPECT_EQ(fx->event.slot(2).place[0], 0);
  EXPECT_EQ(fx->record(2).stage[0].place, 0);

  rank_class(fx->event, *fx->run_data, cls, &status);
  EXPECT_EQ(status, ST_OK);
  EXPECT_EQ(fx->event.slot(2).place[0], 2);
  EXPECT_EQ(fx->record(2).stage[0].place, 2);
}

TEST(RankClass, FailedSyncIsReported) {
  auto fx = std::make_unique<ResultsEvent>();
  const int cls = fx->add_class({.name = "M21"});
  fx->add_entry(1, finished(cls, at(10, 0), mins(30)));
  fx->open();
  fx->files.fail_sync_after(0);
  StatusCode status = ST_OK;
  rank_class(fx->event, *fx->run_data, cls, &status);
  EXPECT_EQ(status, E_WRITE);
}

// A slot marked deleted leaves the ranking and the counts at once, even
// before a later start turns its class indices into 0xFE.
TEST(RankClass, DeletedEntryLeavesAtOnce) {
  auto fx = std::make_unique<ResultsEvent>();
  const int cls = fx->add_class({.name = "M21"});
  fx->add_entry(1, finished(cls, at(10, 0), mins(30)));
  fx->add_entry(2, out(cls, at(10, 1)));
  fx->add_entry(3, finished(cls, at(10, 2), mins(31)));
  fx->open();
  fx->event.slot(2).entry_number = ENTRY_DELETED;
  EXPECT_EQ(rank_class(fx->event, *fx->run_data, cls), 2);
  EXPECT_NE(fx->event.cls(cls).flags & CLASS_COMPLETE, 0);
  EXPECT_EQ(count_class_outcomes(fx->event, cls).not_returned, 0);
  fx->event.slot(1).entry_number = ENTRY_DELETED;
  EXPECT_EQ(rank_class(fx->event, *fx->run_data, cls), 1);
  EXPECT_EQ(walk(fx->event, fx->event.cls(cls).list_head), std::vector<std::uint16_t>{3});
}

TEST(StillOutMargin, ShortestRunningTimeOfThoseOut) {
  auto fx = std::make_unique<ResultsEvent>();
  const int cls = fx->add_class({.name = "M21"});
  fx->add_entry(1, finished(cls, at(10, 0), mins(30)));
  fx->open();
  EXPECT_EQ(still_out_margin(fx->event, cls), MARGIN_NOBODY_OUT);

  auto fx2 = std::make_unique<ResultsEvent>();
  const int c2 = fx2->add_class({.name = "M21"});
  fx2->add_entry(1, out(c2, at(10, 0)));
  fx2->add_entry(2, out(c2, at(10, 25)));
  fx2->add_entry(3, out(c2, MARK_NONE));
  fx2->open();
  fx2->event.counters.latest_finish = at(11, 0);
  EXPECT_EQ(still_out_margin(fx2->event, c2), mins(35));
  fx2->event.counters.latest_finish = at(10, 10);
  EXPECT_EQ(still_out_margin(fx2->event, c2), 0);
}

struct OrderCase {
  const char* name;
  std::vector<EntrySpec> entries;
  std::vector<std::uint16_t> order;
};

TEST(BuildStartOrder, RunningCursorOrder) {
  const std::vector<OrderCase> cases = {
      {"ascending start; no start time left out",
       {{1, out(1, at(10, 2))}, {2, out(1, MARK_NONE)}, {3, out(1, at(10, 0))}, {4, out(1, at(10, 1))}},
       {3, 4, 1}},
      {"equal starts: the order the cursor gives",
       {{1, out(1, at(10, 0))}, {2, out(1, at(10, 0))}, {3, out(1, at(10, 0))}},
       {2, 3, 1}},
      {"a start of 0 inserted first stays first: later ones compare with its stored 0",
       {{1, out(1, 0)}, {2, out(1, at(10, 0))}, {3, out(1, at(9, 0))}},
       {1, 3, 2}},
      {"a start of 0 inserted last sorts as an open final start",
       {{1, out(1, at(10, 0))}, {2, out(1, at(9, 0))}, {3, out(1, 0)}},
       {2, 1, 3}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto fx = std::make_unique<ResultsEvent>();
    const int cls = fx->add_class({.name = "M21"});
    fx->add_class({.name = "W21"});
    for (const EntrySpec& e : c.entries) fx->add_entry(e.number, e.pre);
    fx->add_entry(99, out(2, at(9, 30)));  // another class: never in the list
    fx->open();
    build_start_order(fx->event, cls);
    EXPECT_EQ(walk(fx->event, fx->event.cls(cls).list_head), c.order);
    EXPECT_EQ(fx->event.slot(TAIL_BASE + cls).prev, fx->slot_of(c.order.back()));
  }
}

TEST(BuildStartOrder, EmptyClassHeadIsItsSentinel) {
  auto fx = std::make_unique<ResultsEvent>();
  const int cls = fx->add_class({.name = "M21"});
  fx->add_entry(1, out(cls, MARK_NONE));
  fx->open();
  build_start_order(fx->event, cls);
  EXPECT_EQ(fx->event.cls(cls).list_head, TAIL_BASE + cls);
}

TEST(BuildFinishOrder, StageOrClass) {
  auto fx = std::make_unique<ResultsEvent>();
  const int m21 = fx->add_class({.name = "M21"});
  const int w21 = fx->add_class({.name = "W21"});
  const int fin = fx->add_class({.name = "F", .final = true});
  fx->add_entry(1, finished(m21, at(10, 0), mins(50)));                 // finish 10:50
  fx->add_entry(2, marked(w21, at(10, 0), STATUS_DNF, MARK_DNF));       // after all real finishes
  fx->add_entry(3, finished(w21, at(10, 5), mins(30)));                 // finish 10:35
  fx->add_entry(4, out(m21, at(10, 10)));                               // still out: left out
  fx->add_entry(5, marked(m21, MARK_NONE, STATUS_NO_START, MARK_VOID)); // no start: left out
  fx->add_entry(6, finished(m21, at(10, 20), mins(20)),
                finished(fin, at(12, 0), mins(40)));                   // finish 10:40; final 12:40
  fx->open();
  const struct {
    int selector;
    std::vector<std::uint16_t> order;
  } cases[] = {{SEL_PRE, {3, 6, 1, 2}}, {SEL_FINAL, {6}}, {m21, {6, 1}}, {w21, {3, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE("selector " + std::to_string(c.selector));
    build_finish_order(fx->event, c.selector);
    EXPECT_EQ(walk(fx->event, fx->event.slot(LIST_HEAD).next), c.order);
    EXPECT_EQ(fx->event.slot(TAIL_BASE).prev, fx->slot_of(c.order.back()));
  }
}

TEST(CountClassOutcomes, DnsDnqAndNotReturned) {
  auto fx = std::make_unique<ResultsEvent>();
  const int cls = fx->add_class({.name = "M21"});
  const int empty = fx->add_class({.name = "W21"});
  fx->add_entry(1, marked(cls, at(10, 0), STATUS_DNS, MARK_DNS));
  fx->add_entry(2, marked(cls, at(10, 1), STATUS_DNS, MARK_DNS));
  fx->add_entry(3, marked(cls, at(10, 2), STATUS_DNQ, MARK_DNQ));
  fx->add_entry(4, out(cls, at(10, 3)));
  fx->add_entry(5, finished(cls, at(10, 4), mins(30)));
  fx->add_entry(6, marked(cls, at(10, 5), STATUS_DNF, MARK_DNF));
  fx->add_entry(7, out(empty, MARK_NONE));
  fx->open();
  const ClassOutcomes counts = count_class_outcomes(fx->event, cls);
  EXPECT_EQ(counts.dns, 2);
  EXPECT_EQ(counts.dnq, 1);
  EXPECT_EQ(counts.not_returned, 1);
  const ClassOutcomes none = count_class_outcomes(fx->event, empty);
  EXPECT_EQ(none.dns + none.dnq + none.not_returned, 0);
}

}  // namespace
}  // namespace pivex
