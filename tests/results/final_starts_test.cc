#include "results/final_starts.h"

#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "results/record_batch.h"
#include "results_event.h"
#include "timeutil/time_format.h"

namespace pivex {
namespace {

using namespace results_test;

struct EntrySpec {
  std::uint16_t number;
  StageResult pre;
  StageResult fin = no_final();
};

struct Assigned {
  std::uint16_t number;
  int final_class;
  TimeValue start;
};

struct FinalCase {
  const char* name;
  std::vector<ClassSetup> classes;  // class index = position + 1
  std::vector<EntrySpec> entries;
  std::vector<int> compute;        // final classes (or codes) calculated, in order
  std::vector<Assigned> assigned;  // every other entry ends with no final
};

constexpr TimeValue kLate = TIME_SHOWABLE_MAX - 400;  // 300 s steps: the third passes the end

/// Entries `first`.. of class `cls` with plain results 30:00, 31:00, ...
/// (places 1, 2, ...), one minute apart at the start.
std::vector<EntrySpec> field(int cls, std::uint16_t first, int count) {
  std::vector<EntrySpec> entries;
  for (int n = 0; n < count; ++n) {
    entries.push_back({static_cast<std::uint16_t>(first + n),
                       finished(cls, at(9, 0) + static_cast<TimeValue>(n * 60), mins(30 + n))});
  }
  return entries;
}

std::vector<EntrySpec> operator+(std::vector<EntrySpec> a, const std::vector<EntrySpec>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::unique_ptr<ResultsEvent> make_event(const FinalCase& fc) {
  auto fx = std::make_unique<ResultsEvent>();
  for (const ClassSetup& setup : fc.classes) fx->add_class(setup);
  for (const EntrySpec& e : fc.entries) fx->add_entry(e.number, e.pre, e.fin);
  fx->open();
  fx->event.counters.latest_finish = at(11, 0);
  return fx;
}

/// Final class and start of every entry, in slot and record alike.
void expect_assignment(ResultsEvent& fx, const FinalCase& fc) {
  std::map<std::uint16_t, Assigned> expected;
  for (const Assigned& a : fc.assigned) expected[a.number] = a;
  for (const EntrySpec& e : fc.entries) {
    SCOPED_TRACE("entry " + std::to_string(e.number));
    const int slot = fx.slot_of(e.number);
    const auto it = expected.find(e.number);
    const int cls = it == expected.end() ? 0 : it->second.final_class;
    const TimeValue start = it == expected.end() ? MARK_FINAL_OPEN : it->second.start;
    EXPECT_EQ(fx.event.slot(slot).class_index[1], cls);
    EXPECT_EQ(fx.event.slot(slot).start[1], start);
    const EntryRecord r = fx.record(slot);
    EXPECT_EQ(r.stage[1].class_index, cls);
    EXPECT_EQ(r.stage[1].start, start);
    EXPECT_EQ(r.stage[1].status, fx.event.slot(slot).status[1]);
  }
}

TEST(ComputeFinalStarts, Cases) {
  const ClassSetup p1{.name = "P1", .next = 3, .order_or_interval = 1};
  const ClassSetup p2{.name = "P2", .next = 3, .order_or_interval = 2};
  const ClassSetup p_alone{.name = "P1", .next = 2};  // the one feeder of the final class 2
  const ClassSetup f_interval{.name = "F", .final = true, .qualify_places = 3,
                             .start_time = at(11, 0), .order_or_interval = 60};
  const ClassSetup f_mass{.name = "F", .final = true, .qualify_places = 3, .start_time = at(11, 0)};
  const std::vector<EntrySpec> tie = {{11, finished(1, at(10, 0), mins(30))},
                                      {12, finished(1, at(10, 1), mins(31))},
                                      {13, finished(1, at(10, 2), mins(31))},
                                      {14, finished(1, at(10, 3), mins(33))}};

  const std::vector<FinalCase> cases = {
      {"P1 and P2 into F at 11:00, 60 s apart, reverse order of the result",
       {p1, p2, f_interval}, field(1, 11, 5) + field(2, 21, 4), {3},
       {{13, 3, at(11, 0)}, {23, 3, at(11, 1)}, {12, 3, at(11, 2)},
        {22, 3, at(11, 3)}, {11, 3, at(11, 4)}, {21, 3, at(11, 5)}}},
      {"a tie for place 2 qualifies both; of the two the earlier starter starts first",
       {p_alone, f_interval}, tie, {2},
       {{12, 2, at(11, 0)}, {13, 2, at(11, 1)}, {11, 2, at(11, 2)}}},
      {"the same as a mass start: every qualifier at 11:00",
       {p_alone, f_mass}, tie, {2},
       {{11, 2, at(11, 0)}, {12, 2, at(11, 0)}, {13, 2, at(11, 0)}}},
      {"chain F1 -> F2: F1 takes places 1-2, F2 places 3-5",
       {{.name = "P1", .next = 2},
        {.name = "F1", .final = true, .next = 3, .qualify_places = 2, .start_time = at(11, 0)},
        {.name = "F2", .final = true, .qualify_places = 5, .start_time = at(12, 0)}},
       field(1, 11, 7), {2},
       {{11, 2, at(11, 0)}, {12, 2, at(11, 0)},
        {13, 3, at(12, 0)}, {14, 3, at(12, 0)}, {15, 3, at(12, 0)}}},
      {"a last final of NEXT_ALL takes every remaining ranked entry, marks included",
       {{.name = "P1", .next = 2, .time_limit = mins(60)},
        {.name = "F1", .final = true, .next = 3, .qualify_places = 2, .start_time = at(11, 0)},
        {.name = "F2", .final = true, .next = NEXT_ALL, .start_time = at(12, 0)}},
       field(1, 11, 3) + std::vector<EntrySpec>{
           {14, finished(1, at(9, 10), mins(65))},
           {15, marked(1, at(9, 11), STATUS_DNF, MARK_DNF)},
           {16, marked(1, at(9, 12), STATUS_DNS, MARK_DNS)},
           {17, out(1, at(10, 50))}},
       {2},
       {{11, 2, at(11, 0)}, {12, 2, at(11, 0)}, {13, 3, at(12, 0)},
        {14, 3, at(12, 0)}, {15, 3, at(12, 0)}, {16, 3, at(12, 0)}}},
      {"a reference result ends the feeder's qualifiers there",
       {p_alone, f_mass},
       {{11, finished(1, at(10, 0), mins(30))},
        {12, {1, STATUS_RECORDED | STATUS_REFERENCE, at(10, 1), at(10, 32), mins(31), 0}},
        {13, finished(1, at(10, 2), mins(32))}},
       {2}, {{11, 2, at(11, 0)}}},
      {"DNQ and penalty results never qualify",
       {p_alone, {.name = "F", .final = true, .qualify_places = 10, .start_time = at(11, 0)}},
       field(1, 11, 2) + std::vector<EntrySpec>{
           {13, marked(1, at(9, 5), STATUS_DNQ, MARK_DNQ)},
           {14, marked(1, at(9, 6), STATUS_PENALTY, MARK_PENALTY + 1)}},
       {2}, {{11, 2, at(11, 0)}, {12, 2, at(11, 0)}}},
      {"a feeder with 2 ranked and one out cannot fill 3 places: nothing assigned",
       {p_alone, f_interval}, field(1, 11, 2) + std::vector<EntrySpec>{{13, out(1, at(10, 50))}},
       {2}, {}},
      {"a NEXT_ALL final is filled even while its feeder is incomplete",
       {p_alone, {.name = "F", .final = true, .next = NEXT_ALL, .qualify_places = 3,
             .start_time = at(11, 0)}},
       field(1, 11, 2) + std::vector<EntrySpec>{{13, out(1, at(10, 50))}},
       {2}, {{11, 2, at(11, 0)}, {12, 2, at(11, 0)}}},
      {"for NEXT_NONE the feeders are ranked and withdrawn, nothing assigned",
       {{.name = "P1", .next = NEXT_NONE}, f_mass},
       {{11, finished(1, at(10, 0), mins(30)), out(2, at(11, 0))},
        {12, finished(1, at(10, 1), mins(31)), out(2, at(11, 0))}},
       {NEXT_NONE}, {}},
      {"for NEXT_ALL named by a preliminary class: the same",
       {{.name = "P1", .next = NEXT_ALL}, f_mass},
       {{11, finished(1, at(10, 0), mins(30)), out(2, at(11, 0))}},
       {NEXT_ALL}, {}},
      {"class 0 is no final: nothing is ranked, withdrawn or assigned",
       {{.name = "P1", .next = 0}, f_mass},
       {{11, finished(1, at(10, 0), mins(30)), out(2, at(11, 0))}},
       {0}, {{11, 2, at(11, 0)}}},
      {"seven feeders: every one is taken",
       {{.name = "A", .next = 8, .order_or_interval = 7}, {.name = "B", .next = 8, .order_or_interval = 6},
        {.name = "C", .next = 8, .order_or_interval = 5}, {.name = "D", .next = 8, .order_or_interval = 4},
        {.name = "E", .next = 8, .order_or_interval = 3}, {.name = "G", .next = 8, .order_or_interval = 2},
        {.name = "H", .next = 8, .order_or_interval = 1},
        {.name = "F", .final = true, .qualify_places = 1, .start_time = at(11, 0),
         .order_or_interval = 60}},
       field(1, 11, 2) + field(2, 21, 2) + field(3, 31, 2) + field(4, 41, 2) + field(5, 51, 2) +
           field(6, 61, 2) + field(7, 71, 2),
       {8},
       {{71, 8, at(11, 0)}, {61, 8, at(11, 1)}, {51, 8, at(11, 2)}, {41, 8, at(11, 3)},
        {31, 8, at(11, 4)}, {21, 8, at(11, 5)}, {11, 8, at(11, 6)}}},
      {"a chain that comes back to its first final stops there",
       {{.name = "P1", .next = 2},
        {.name = "F1", .final = true, .next = 3, .qualify_places = 1, .start_time = at(11, 0)},
        {.name = "F2", .final = true, .next = 2, .qualify_places = 2, .start_time = at(12, 0)}},
       field(1, 11, 3), {2}, {{11, 2, at(11, 0)}, {12, 3, at(12, 0)}}},
      {"a final not above the places already taken takes nobody",
       {{.name = "P1", .next = 2},
        {.name = "F1", .final = true, .next = 3, .qualify_places = 3, .start_time = at(11, 0),
         .order_or_interval = 60},
        {.name = "F2", .final = true, .next = 4, .qualify_places = 2, .start_time = at(12, 0)},
        {.name = "F3", .final = true, .qualify_places = 5, .start_time = at(13, 0),
         .order_or_interval = 60}},
       field(1, 11, 6), {2},
       {{13, 2, at(11, 0)}, {12, 2, at(11, 1)}, {11, 2, at(11, 2)},
        {15, 4, at(13, 0)}, {14, 4, at(13, 1)}}},
      {"an interval start past the largest clock time is left open",
       {p_alone, {.name = "F", .final = true, .qualify_places = 3, .start_time = kLate,
             .order_or_interval = 300}},
       field(1, 11, 3), {2},
       {{13, 2, kLate}, {12, 2, kLate + 300},
        {11, 2, MARK_FINAL_OPEN}}},
      {"a final fed by a preliminary class and reached through another final's chain",
       {{.name = "P0", .next = 2},
        {.name = "F0", .final = true, .next = 3, .qualify_places = 1, .start_time = at(11, 0)},
        {.name = "G", .final = true, .qualify_places = 2, .start_time = at(12, 0)},
        {.name = "P", .next = 3}},
       field(1, 11, 3) + field(4, 41, 3), {2, 3},
       {{11, 2, at(11, 0)}, {12, 3, at(12, 0)}, {41, 3, at(12, 0)}, {42, 3, at(12, 0)}}},
  };

  for (const FinalCase& fc : cases) {
    SCOPED_TRACE(fc.name);
    auto fx = make_event(fc);
    for (int f : fc.compute) EXPECT_EQ(compute_final_starts(fx->event, *fx->run_data, f), ST_OK);
    expect_assignment(*fx, fc);
    expect_counters_match(fx->event, *fx->recount());

    // Again: the last run wins and gives the same event, byte for byte.
    const std::string file = fx->files.contents(fx->settings.run_data_name);
    const EventCounters counters = fx->event.counters;
    for (int f : fc.compute) EXPECT_EQ(compute_final_starts(fx->event, *fx->run_data, f), ST_OK);
    expect_assignment(*fx, fc);
    EXPECT_EQ(fx->files.contents(fx->settings.run_data_name), file);
    EXPECT_EQ(fx->event.counters.starters, counters.starters);
    EXPECT_EQ(fx->event.counters.remaining, counters.remaining);
    expect_counters_match(fx->event, *fx->recount());
  }
}

TEST(ComputeFinalStarts, SyncsOnceForTheWholeCalculation) {
  FinalCase fc{"", {{.name = "P1", .next = 2},
                    {.name = "F", .final = true, .qualify_places = 10, .start_time = at(11, 0),
                     .order_or_interval = 60}},
               field(1, 11, 20), {2}, {}};
  auto fx = make_event(fc);
  const int syncs = fx->files.syncs();
  const int writes = fx->files.writes();
  compute_final_starts(fx->event, *fx->run_data, 2);
  EXPECT_EQ(fx->files.syncs() - syncs, 1);
  // 20 new places, 10 of those entries into the final: each record once, with
  // its last state, in one write.
  EXPECT_EQ(fx->files.writes() - writes, 1);
  EXPECT_EQ(fx->event.cls(2).starter_count, 10);
}

// An entry that already has a final result keeps it when it is withdrawn, and
// the counters lose exactly its share (here an absent runner) and regain it.
TEST(ComputeFinalStarts, WithdrawnFinalResultKeepsCountersExact) {
  FinalCase fc{"", {{.name = "P1", .next = 2},
                    {.name = "F", .final = true, .qualify_places = 1, .start_time = at(11, 0)}},
               {{11, finished(1, at(10, 0), mins(30)), marked(2, at(11, 0), STATUS_DNS, MARK_DNS)},
                {12, finished(1, at(10, 1), mins(29))}},
               {2}, {{12, 2, at(11, 0)}}};
  auto fx = make_event(fc);
  ASSERT_EQ(fx->event.counters.absent[1], 1);
  compute_final_starts(fx->event, *fx->run_data, 2);
  expect_assignment(*fx, fc);
  const int slot = fx->slot_of(11);
  EXPECT_EQ(fx->event.slot(slot).elapsed[1], MARK_DNS);
  EXPECT_EQ(fx->record(slot).stage[1].elapsed, MARK_DNS);
  EXPECT_EQ(fx->event.counters.absent[1], 0);
  expect_counters_match(fx->event, *fx->recount());
}

// A preliminary class without starters is not ranked; whatever its list links
// hold from before, it offers nobody.
TEST(ComputeFinalStarts, FeederWithoutStartersOffersNobody) {
  FinalCase fc{"", {{.name = "P1", .next = 3}, {.name = "P2", .next = 3},
                    {.name = "F", .final = true, .qualify_places = 2, .start_time = at(11, 0)}},
               std::vector<EntrySpec>{{11, out(1, MARK_NONE)}} + field(2, 21, 2), {3},
               {{21, 3, at(11, 0)}, {22, 3, at(11, 0)}}};
  auto fx = make_event(fc);
  fx->event.cls(1).list_head = static_cast<std::uint16_t>(fx->slot_of(21));  // stale
  compute_final_starts(fx->event, *fx->run_data, 3);
  expect_assignment(*fx, fc);
  EXPECT_EQ(fx->event.cls(3).starter_count, 2);
}

TEST(FinalChain, StopsAtCodesNonFinalsAndRepeats) {
  auto fx = std::make_unique<ResultsEvent>();
  fx->add_class({.name = "P1", .next = 2});
  fx->add_class({.name = "F1", .final = true, .next = 3});
  fx->add_class({.name = "F2", .final = true, .next = 4});
  fx->add_class({.name = "F3", .final = true, .next = 2});
  fx->add_class({.name = "F4", .final = true, .next = 1});  // names a preliminary class
  fx->open();
  const struct {
    int first;
    std::vector<int> chain;
  } cases[] = {{2, {2, 3, 4}}, {5, {5}}, {1, {}}, {NEXT_NONE, {}}, {0, {}}};
  for (const auto& row : cases) {
    SCOPED_TRACE("first " + std::to_string(row.first));
    const FinalChain chain = final_chain(fx->event, row.first);
    EXPECT_EQ(std::vector<int>(chain.classes.begin(), chain.classes.begin() + chain.count), row.chain);
  }
}

}  // namespace
}  // namespace pivex
