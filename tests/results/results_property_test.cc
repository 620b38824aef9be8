// Random events: the ranking and the final start-time calculation checked
// against rules stated independently of how they are computed.
#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "results/class_ranking.h"
#include "results/final_starts.h"
#include "results/record_batch.h"
#include "results_event.h"

namespace pivex {
namespace {

using namespace results_test;

class Dice {
 public:
  explicit Dice(unsigned seed) : rng_(seed) {}
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::mt19937 rng_;
};

/// One random stage of class `cls`: results bunched so that ties are common.
StageResult random_stage(Dice& dice, int cls) {
  const TimeValue start = at(9, 0) + static_cast<TimeValue>(dice.below(48) * 150);
  StageResult r;
  const int kind = dice.below(100);
  if (kind < 4) {
    r = out(cls, MARK_NONE);
  } else if (kind < 55) {
    const TimeValue elapsed = dice.chance(3) ? TimeValue{0} : static_cast<TimeValue>(mins(20) + dice.below(30) * 30);
    r = finished(cls, start, elapsed);
  } else if (kind < 72) {
    r = out(cls, start);
  } else if (kind < 78) {
    r = marked(cls, start, STATUS_DNF, MARK_DNF);
  } else if (kind < 83) {
    r = marked(cls, start, STATUS_DNS, MARK_DNS);
  } else if (kind < 87) {
    r = marked(cls, start, STATUS_DNQ, MARK_DNQ);
  } else if (kind < 92) {
    r = marked(cls, start, STATUS_PENALTY, static_cast<TimeValue>(MARK_PENALTY + 1 + dice.below(3)));
  } else {
    r = finished(cls, start, static_cast<TimeValue>(mins(20) + dice.below(30) * 30));
    r.status |= STATUS_REFERENCE;
  }
  // Leftovers of an earlier ranking, which the new one must overwrite or keep.
  r.place = static_cast<std::uint16_t>(dice.below(20));
  if (dice.chance(30) && r.status != 0) r.status |= STATUS_PLACE_FIXED;
  return r;
}

/// A random class (preliminary or final, with a random time limit) among
/// another one, loaded from its file.
struct RandomClass {
  std::unique_ptr<ResultsEvent> fx;
  int cls = 0;
  int k = 0;
  int count = 0;
};

RandomClass random_class(unsigned seed) {
  Dice dice(seed);
  RandomClass rc;
  rc.fx = std::make_unique<ResultsEvent>();
  ResultsEvent& fx = *rc.fx;
  const bool final_class = dice.chance(30);
  const std::uint16_t limits[] = {0, mins(25), mins(32), 0xEFFF};
  const int pre = fx.add_class({.name = "P"});
  rc.cls = final_class ? fx.add_class({.name = "F", .final = true, .time_limit = limits[dice.below(4)]}) : pre;
  if (!final_class) fx.event.cls(rc.cls).time_limit = limits[dice.below(4)];
  const int other = fx.add_class({.name = "Q", .final = final_class});
  rc.k = final_class ? 1 : 0;
  rc.count = 1 + dice.below(90);
  for (int n = 1; n <= rc.count; ++n) {
    const int c = dice.chance(15) ? other : rc.cls;
    StageResult staged = random_stage(dice, c);
    StageResult pre_stage = final_class ? finished(pre, at(9, 0), mins(30)) : staged;
    fx.add_entry(static_cast<std::uint16_t>(n), pre_stage, final_class ? staged : no_final());
  }
  fx.open();
  fx.event.counters.latest_finish = at(9, 30) + static_cast<TimeValue>(dice.below(120) * 60);
  return rc;
}

TEST(RankingProperty, RandomClasses) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomClass rc = random_class(seed);
    auto& fx = rc.fx;
    const int cls = rc.cls;
    const int k = rc.k;
    const int count = rc.count;
    Event& event = fx->event;
    const std::uint8_t old_flags = event.cls(cls).flags;
    const std::string file_before = fx->files.contents(fx->settings.run_data_name);
    const Event before = event;

    const std::uint16_t ranked = rank_class(event, *fx->run_data, cls);
    const ClassRecord& record = event.cls(cls);
    if (before.cls(cls).starter_count == 0) {  // nobody in the class: nothing happens
      EXPECT_EQ(ranked, 0);
      EXPECT_EQ(record.flags, old_flags);
      EXPECT_EQ(fx->files.contents(fx->settings.run_data_name), file_before);
      continue;
    }

    // Margin and flags, from the runners still out.
    TimeValue margin = MARGIN_NOBODY_OUT;
    bool anyone_out = false;
    std::multiset<int> with_result;
    for (int i = 1; i <= count; ++i) {
      const EntrySlot& s = before.slot(i);
      if (s.class_index[k] != cls) continue;
      if ((s.status[k] & STATUS_ANY_RESULT) != 0) {
        with_result.insert(i);
      } else if (!is_mark(s.start[k])) {
        anyone_out = true;
        const TimeValue lf = event.counters.latest_finish;
        margin = std::min<TimeValue>(margin, lf < s.start[k] ? 0 : lf - s.start[k]);
      }
    }
    EXPECT_EQ(still_out_margin(event, cls), margin);
    EXPECT_EQ((record.flags & CLASS_COMPLETE) != 0, !anyone_out);
    EXPECT_EQ((record.flags & CLASS_OUT_OF_LIMIT) != 0,
              (old_flags & CLASS_OUT_OF_LIMIT) != 0 || (anyone_out && margin > record.time_limit));

    // The list: exactly the entries with a result, linked both ways, in
    // ascending result, the later starter first on a tie.
    std::vector<int> list;
    int prev = LIST_HEAD;
    for (int i = record.list_head; i < TAIL_BASE && list.size() <= static_cast<std::size_t>(count);
         i = event.slot(i).next) {
      EXPECT_EQ(event.slot(i).prev, prev);
      list.push_back(i);
      prev = i;
    }
    EXPECT_EQ(std::multiset<int>(list.begin(), list.end()), with_result);
    for (std::size_t j = 1; j < list.size(); ++j) {
      const EntrySlot& a = event.slot(list[j - 1]);
      const EntrySlot& b = event.slot(list[j]);
      EXPECT_TRUE(a.elapsed[k] < b.elapsed[k] ||
                  (a.elapsed[k] == b.elapsed[k] && a.start[k] >= b.start[k]))
          << "slots " << list[j - 1] << " and " << list[j];
    }

    // Places: the placed run ends at the first mark or result over the
    // limit; a place is one more than the results strictly below it.
    std::size_t placed = 0;
    while (placed < list.size()) {
      const TimeValue e = event.slot(list[placed]).elapsed[k];
      if (is_mark(e) || e > record.time_limit) break;
      ++placed;
    }
    EXPECT_EQ(ranked, placed);
    for (std::size_t j = 0; j < list.size(); ++j) {
      const EntrySlot& s = event.slot(list[j]);
      const EntrySlot& old = before.slot(list[j]);
      if (j < placed) {
        std::uint16_t below = 0;
        for (std::size_t m = 0; m < j; ++m) below += event.slot(list[m]).elapsed[k] < s.elapsed[k];
        EXPECT_EQ(s.place[k], below + 1);
        EXPECT_EQ((s.status[k] & STATUS_PLACE_FIXED) != 0, margin > s.elapsed[k]);
      } else {
        EXPECT_EQ(s.place[k], old.place[k]);
        EXPECT_EQ(s.status[k], old.status[k]);
      }
    }

    // The file: each record carries its slot's place and status; nothing else changed.
    const std::string file_after = fx->files.contents(fx->settings.run_data_name);
    ASSERT_EQ(file_after.size(), file_before.size());
    std::string expected = file_before;
    for (int i = 1; i <= count; ++i) {
      const EntrySlot& s = event.slot(i);
      const std::size_t stage_at = entry_record_offset(i) + RECORD_STAGE + STAGE_RESULT_SIZE * k;
      expected[stage_at + STAGE_STATUS] = static_cast<char>(s.status[k]);
      expected[stage_at + STAGE_PLACE] = static_cast<char>(s.place[k] & 0xFF);
      expected[stage_at + STAGE_PLACE + 1] = static_cast<char>(s.place[k] >> 8);
    }
    EXPECT_EQ(file_after, expected);

    // Nothing changed since: a second ranking writes nothing.
    const int writes = fx->files.writes();
    rank_class(event, *fx->run_data, cls);
    EXPECT_EQ(fx->files.writes(), writes);
  }
}

// The ranking without its list gives what the full ranking gives: places,
// fixed marks, class flags, the count placed and the file, byte for byte.
TEST(RankingProperty, PlacesWithoutTheListAreThoseOfTheFullRanking) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomClass full = random_class(seed);
    RandomClass places = random_class(seed);
    const std::uint16_t ranked = rank_class(full.fx->event, *full.fx->run_data, full.cls);
    std::uint16_t placed = 0;
    {
      RecordBatch batch(places.fx->event, *places.fx->run_data);
      placed = rank_class_places(places.fx->event, batch, places.cls);
      EXPECT_EQ(batch.finish(), ST_OK);
    }
    EXPECT_EQ(placed, ranked);
    const ClassRecord& a = full.fx->event.cls(full.cls);
    const ClassRecord& b = places.fx->event.cls(places.cls);
    EXPECT_EQ(b.flags, a.flags);
    EXPECT_EQ(b.ranked_count, a.ranked_count);
    for (int i = 1; i <= full.count; ++i) {
      SCOPED_TRACE("slot " + std::to_string(i));
      EXPECT_EQ(places.fx->event.slot(i).place, full.fx->event.slot(i).place);
      EXPECT_EQ(places.fx->event.slot(i).status, full.fx->event.slot(i).status);
    }
    EXPECT_EQ(places.fx->files.contents(places.fx->settings.run_data_name),
              full.fx->files.contents(full.fx->settings.run_data_name));
  }
}

// The place and fixed mark found for one entry without ranking are those the
// ranking then gives it, for every entry of the class.
TEST(RankingProperty, OwnPlaceFoundWithoutRankingIsTheRankingsOwn) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomClass c = random_class(seed);
    Event& event = c.fx->event;
    const int stage = class_stage(event.cls(c.cls));
    std::vector<RankedPlace> predicted(static_cast<std::size_t>(c.count) + 1);
    for (int i = 1; i <= c.count; ++i) predicted[static_cast<std::size_t>(i)] = ranked_place_of(event, c.cls, i);
    rank_class(event, *c.fx->run_data, c.cls);
    for (int i = 1; i <= c.count; ++i) {
      SCOPED_TRACE("slot " + std::to_string(i));
      const EntrySlot& slot = event.slot(i);
      const auto k = static_cast<std::size_t>(stage);
      if (slot.class_index[k] != c.cls || (slot.status[k] & STATUS_ANY_RESULT) == 0) continue;
      EXPECT_EQ(event.slot(i).place[static_cast<std::size_t>(stage)], predicted[static_cast<std::size_t>(i)].place);
      EXPECT_EQ(event.slot(i).status[static_cast<std::size_t>(stage)], predicted[static_cast<std::size_t>(i)].status);
    }
  }
}

TEST(FinalStartsProperty, RandomEventsKeepCountersAndRecordsExact) {
  for (unsigned seed = 1; seed <= 120; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Dice dice(seed);
    auto fx = std::make_unique<ResultsEvent>();
    // Finals 1..3 with random chains (loops and NEXT_ALL included), then 1..6 preliminary classes.
    const int finals = 1 + dice.below(3);
    for (int f = 1; f <= finals; ++f) {
      const int pick = dice.below(finals + 2);
      const std::uint8_t next = pick < finals ? static_cast<std::uint8_t>(pick + 1)
                                              : (pick == finals ? NEXT_NONE : NEXT_ALL);
      fx->add_class({.name = "F" + std::to_string(f), .final = true, .next = next,
                     .qualify_places = static_cast<std::uint16_t>(dice.below(8)),
                     .start_time = at(12 + f, 0),
                     .order_or_interval = static_cast<std::uint16_t>(dice.chance(50) ? 0 : 60)});
    }
    const int prelims = 1 + dice.below(6);
    for (int p = 0; p < prelims; ++p) {
      fx->add_class({.name = "P" + std::to_string(p),
                     .next = static_cast<std::uint8_t>(dice.chance(90) ? 1 + dice.below(finals) : NEXT_NONE),
                     .time_limit = static_cast<std::uint16_t>(dice.chance(70) ? 0xEFFF : mins(30)),
                     .order_or_interval = static_cast<std::uint16_t>(dice.below(3))});
    }
    const int count = 1 + dice.below(120);
    for (int n = 1; n <= count; ++n) {
      const int pre = finals + 1 + dice.below(prelims);
      StageResult fin = no_final();
      if (dice.chance(20)) {  // left in a final by an earlier calculation, some with a result
        const int f = 1 + dice.below(finals);
        fin = dice.chance(50) ? out(f, at(12, 0)) : marked(f, at(12, 0), STATUS_DNS, MARK_DNS);
      }
      fx->add_entry(static_cast<std::uint16_t>(n), random_stage(dice, pre), fin);
    }
    fx->open();
    Event& event = fx->event;
    event.counters.latest_finish = at(10, 0) + static_cast<TimeValue>(dice.below(180) * 60);

    // As the final-time screen does: once per distinct next class of the preliminaries.
    std::vector<int> targets;
    for (int c = finals + 1; c <= finals + prelims; ++c) {
      const int next = event.cls(c).next_class;
      if (std::find(targets.begin(), targets.end(), next) == targets.end()) targets.push_back(next);
    }
    const auto run_all = [&] {
      for (int f : targets) EXPECT_EQ(compute_final_starts(event, *fx->run_data, f), ST_OK);
    };
    run_all();
    for (int i = 1; i <= count; ++i) {
      const EntryRecord r = fx->record(i);
      EXPECT_EQ(r.stage[1].class_index, event.slot(i).class_index[1]);
      EXPECT_EQ(r.stage[1].start, event.slot(i).start[1]);
    }
    expect_counters_match(event, *fx->recount());

    const std::string file = fx->files.contents(fx->settings.run_data_name);
    run_all();
    EXPECT_EQ(fx->files.contents(fx->settings.run_data_name), file);
    expect_counters_match(event, *fx->recount());
  }
}

}  // namespace
}  // namespace pivex
