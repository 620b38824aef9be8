// The one-pass ranking list against the running-cursor insertion it must
// reproduce, on random classes full of equal results and equal starts.
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "results/class_ranking.h"
#include "results/list_links.h"
#include "results/ranked_list.h"
#include "store/event.h"

namespace pivex {
namespace {

struct Links {
  std::vector<int> order;      // HEAD.next ... up to the sentinel
  std::vector<int> backwards;  // sentinel.prev ... down to HEAD
  bool operator==(const Links&) const = default;
};

Links links_of(const Event& event, int sentinel) {
  Links l;
  for (int i = event.slot(LIST_HEAD).next; i != sentinel && l.order.size() <= MAX_ENTRIES;
       i = event.slot(i).next) {
    l.order.push_back(i);
  }
  for (int i = event.slot(sentinel).prev; i != LIST_HEAD && l.backwards.size() <= MAX_ENTRIES;
       i = event.slot(i).prev) {
    l.backwards.push_back(i);
  }
  return l;
}

std::string describe(const Event& event, const std::vector<int>& slots, int k) {
  std::string text;
  for (const int i : slots) {
    text += std::to_string(i) + ":" + std::to_string(event.slot(i).elapsed[k]) + "/" +
            std::to_string(event.slot(i).start[k]) + " ";
  }
  return text;
}

/// Results drawn from few values, so that runs of equal results are long.
struct Shape {
  const char* name;
  std::vector<TimeValue> results;  // empty: any 16-bit value
  std::vector<TimeValue> starts;   // empty: any 16-bit value
  int max_count;
};

TimeValue pick(std::mt19937& rng, const std::vector<TimeValue>& from) {
  if (from.empty()) return static_cast<TimeValue>(rng());
  return from[rng() % from.size()];
}

TEST(LinkRanked, SameListAsTheRunningCursor) {
  const std::vector<Shape> shapes = {
      {"three results, three starts", {0, 1, 2}, {0, 1, 2}, 40},
      {"one result", {1800}, {3600, 3601, 3602, 3603}, 60},
      {"one result, one start", {1800}, {3600}, 30},
      {"zeros and marks",
       {0, 0, 1, MARK_DNQ, MARK_PENALTY + 1, MARK_PENALTY + 2, MARK_DNF, MARK_DNS, MARK_VOID},
       {0, 0, 3600, MARK_NONE, 0xFFFF},
       80},
      {"race day", {}, {}, 0},
      {"at and above the sentinel's key", {0, 5, MARK_VOID, MARK_NONE, MARK_NONE + 1, 0xFFFF}, {0, 1, MARK_NONE, 0xFFFF}, 40},
      {"any values", {}, {}, 200},
  };
  int cursor_dependent = 0;
  for (const Shape& shape : shapes) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
      SCOPED_TRACE(std::string(shape.name) + ", seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      auto event = std::make_unique<Event>();
      const int stage = static_cast<int>(rng() % 2);
      const auto k = static_cast<std::size_t>(stage);
      const int sentinel = TAIL_BASE + 1 + static_cast<int>(rng() % MAX_CLASSES);
      const bool race_day = shape.max_count == 0;
      const int count = race_day ? 300 + static_cast<int>(rng() % (MAX_ENTRIES - 299))
                                 : static_cast<int>(rng() % (shape.max_count + 1));
      std::vector<int> slots;
      for (int i = 1; i <= MAX_ENTRIES; ++i) slots.push_back(i);
      std::shuffle(slots.begin(), slots.end(), rng);
      slots.resize(static_cast<std::size_t>(count));
      // Slot order, as a ranking takes them, or any order.
      if (rng() % 4 != 0) std::sort(slots.begin(), slots.end());
      for (const int i : slots) {
        EntrySlot& s = event->slot(i);
        if (race_day) {
          // Seconds from 20 to 100 minutes, one in twelve a mark; starts a
          // minute apart or shared.
          s.elapsed[k] = rng() % 12 == 0 ? MARK_DNF : static_cast<TimeValue>(1200 + rng() % 4800);
          s.start[k] = static_cast<TimeValue>(3600 + 60 * (rng() % 90));
        } else {
          s.elapsed[k] = pick(rng, shape.results);
          s.start[k] = pick(rng, shape.starts);
        }
        // Links left over from an earlier list.
        s.prev = static_cast<std::uint16_t>(rng() % TAIL_BASE);
        s.next = static_cast<std::uint16_t>(rng() % TAIL_BASE);
      }
      auto walked = std::make_unique<Event>(*event);

      link_ranked(*event, slots, sentinel, stage);
      lists::start_list(*walked, sentinel);
      int cursor = sentinel;
      for (const int i : slots) cursor = insert_ranked(*walked, i, cursor, stage);

      const Links expected = links_of(*walked, sentinel);
      ASSERT_EQ(links_of(*event, sentinel), expected) << describe(*walked, slots, static_cast<int>(k));
      for (const int i : slots) {
        ASSERT_EQ(event->slot(i).prev, walked->slot(i).prev) << "slot " << i;
        ASSERT_EQ(event->slot(i).next, walked->slot(i).next) << "slot " << i;
      }

      // Whether the walk's order is more than a sort by result and start.
      std::vector<int> sorted = slots;
      std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        const EntrySlot& x = walked->slot(a);
        const EntrySlot& y = walked->slot(b);
        if (x.elapsed[k] != y.elapsed[k]) return x.elapsed[k] < y.elapsed[k];
        return x.start[k] > y.start[k];
      });
      if (sorted != expected.order) ++cursor_dependent;
    }
  }
  // The cases include many where the cursor, not a plain sort, decides.
  EXPECT_GT(cursor_dependent, 500);
}

TEST(LinkRanked, NoSlotsLeavesAnEmptyList) {
  auto event = std::make_unique<Event>();
  event->slot(LIST_HEAD).next = 7;
  link_ranked(*event, {}, TAIL_BASE + 3, STAGE_PRE);
  EXPECT_EQ(event->slot(LIST_HEAD).next, TAIL_BASE + 3);
  EXPECT_EQ(event->slot(TAIL_BASE + 3).prev, LIST_HEAD);
}

}  // namespace
}  // namespace pivex
