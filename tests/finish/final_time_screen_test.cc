// The final start-time screen: the work list, the chain texts, the picture
// and the calculation on "yes".
#include "finish/final_time_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "finish/data_entry_screen.h"
#include "finish/finish_fixture.h"
#include "platform/sjis_text.h"
#include "results/final_starts.h"

namespace pivex::testing {
namespace {

// A class area in memory: classes 1.. in the order given, each a name, a
// next class and whether it is a final.
struct ClassSpec {
  const char* name;  // UTF-8
  std::uint8_t next;
  bool final;
};

std::unique_ptr<Event> event_with(const std::vector<ClassSpec>& classes) {
  auto event = std::make_unique<Event>();
  int i = 1;
  for (const ClassSpec& c : classes) {
    set_class_name(event->cls(i), platform::to_sjis(c.name));
    event->cls(i).next_class = c.next;
    if (c.final) event->cls(i).flags = CLASS_FINAL;
    ++i;
  }
  return event;
}

TEST(ChainTextTest, EndsAtZeroSpecialValuesRepeatsAndItsBuffer) {
  struct Case {
    const char* what;
    std::vector<ClassSpec> classes;  // the chain of class 1 is shown
    const char* expected;            // UTF-8
  } cases[] = {
      {"no next class", {{"P", 0, false}}, ""},
      {"none", {{"P", NEXT_NONE, false}}, "*"},
      {"all", {{"P", NEXT_ALL, false}}, "$"},
      {"two finals", {{"P", 2, false}, {"A", 3, true}, {"B", 0, true}}, "A,B"},
      {"special value behind a final", {{"P", 2, false}, {"A", 3, true}, {"B", NEXT_ALL, true}}, "A,B"},
      {"chain back to a final", {{"P", 2, false}, {"A", 3, true}, {"B", 2, true}}, "A,B"},
      {"chain back to itself", {{"P", 2, false}, {"A", 1, true}}, "A"},
      {"value that is no class", {{"P", 2, false}, {"A", 0xE0, true}}, "A"},
      {"cut at the buffer",
       {{"P", 2, false},
        {"FINALAAAA", 3, true},
        {"FINALBBBB", 4, true},
        {"FINALCCCC", 5, true},
        {"FINALDDDD", 6, true},
        {"FINALEEEE", 7, true},
        {"FINALFFFF", 0, true}},
       "FINALAAAA,FINALBBBB,FINALCCCC,FINALDDDD,FINALEE"},
      {"cut at a character boundary",
       {{"P", 2, false},
        {"決勝Ａ", 3, true},
        {"決勝Ｂ", 4, true},
        {"決勝Ｃ", 5, true},
        {"決勝Ｄ", 6, true},
        {"決勝Ｅ", 7, true},
        {"決勝Ｆ", 8, true},
        {"決勝Ｇ", 0, true}},
       "決勝Ａ,決勝Ｂ,決勝Ｃ,決勝Ｄ,決勝Ｅ,決勝Ｆ,決勝"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto event = event_with(c.classes);
    const std::string text = chain_text(*event, 1);
    EXPECT_LE(text.size(), CHAIN_TEXT_SIZE - 1);
    EXPECT_EQ(platform::to_utf8(text), c.expected);
  }
}

TEST(CollectFedClassesTest, PreliminaryClassesWithANextClassUpToTwenty) {
  std::vector<ClassSpec> classes = {{"F", NEXT_NONE, true}, {"FREE", 1, false}, {"OPEN", 0, false}};
  for (int i = 0; i < 21; ++i) classes.push_back({"P", 1, false});
  const auto event = event_with(classes);
  event->cls(2).name[0] = CLASS_NAME_FREE;
  FedClassItem list[FED_CLASS_CAPACITY];
  EXPECT_EQ(collect_fed_classes(*event, list, FED_CLASS_CAPACITY), 20);
  EXPECT_EQ(list[0].class_index, 4);   // the final, the free and the open class are left out
  EXPECT_EQ(list[19].class_index, 23);
  EXPECT_EQ(list[20].class_index, 0);

  // The two columns of the screen: item 11 at column 42.
  ScreenRig rig;
  TestConsole& t = rig.t;
  Context& ctx = rig.ctx;
  ctx.event = event.get();  // the test's own class table
  draw_final_time_screen(ctx, list);
  const ScreenModel screen = t.screen();
  EXPECT_EQ(screen.text_utf8(8, 42, 1), "P");
  EXPECT_EQ(screen.text_utf8(8, 57, 1), "F");
  EXPECT_EQ(screen.text_utf8(17, 42, 1), "P");
  EXPECT_EQ(screen.row_utf8(18), "");
}

class FinalTimeScreenTest : public FinishTest {
 protected:
  // Finishes for every preliminary starter, so the feeders of F1 are complete.
  void finish_everybody() {
    t.keys(
        "120<cr>10:40:00<cr><cr>140<cr>10:50:00<cr><cr>160<cr>11:00:00<cr><cr>"
        "190<cr>11:10:00<cr><cr>130<cr>10:45:00<cr><cr>170<cr>10:55:00<cr><cr>"
        "200<cr>11:05:00<cr><cr>150<cr>11:00:00<cr><cr>180<cr>11:05:00<cr><cr>"
        "210<cr>11:10:00<cr><cr>");
    run_until_script_ends(data_entry_screen);
  }
};

TEST_F(FinalTimeScreenTest, ListsFeedersWithFixedStateAndChain) {
  t.keys("120<cr>10:40:00<cr><cr>150<cr>11:00:00<cr><cr>180<cr>11:05:00<cr><cr>210<cr>11:10:00<cr><cr>");
  run_until_script_ends(data_entry_screen);
  t.clear_output();
  t.keys("n<cr>");
  EXPECT_EQ(final_time_screen(ctx), 0);
  const ScreenModel screen = t.screen();
  EXPECT_EQ(screen.text_utf8(4, 27, 14), " 決勝時刻計算 ");
  EXPECT_EQ(screen.text_utf8(6, 3, 10), "予選クラス");
  EXPECT_EQ(screen.text_utf8(6, 41, 10), "予選クラス");
  EXPECT_EQ(screen.row_utf8(8), "   M21       1    F1,F2");
  EXPECT_EQ(screen.row_utf8(9), "   W21       0    F1,F2");
  EXPECT_EQ(screen.row_utf8(10), "   M35       Fix  *");
  // "Fix" sets CLASS_COMPLETE in memory, also when the answer is no.
  EXPECT_NE(fx->event.cls(class_index("M35")).flags & CLASS_COMPLETE, 0);
}

TEST_F(FinalTimeScreenTest, NoOrEscapeCalculatesNothing) {
  finish_everybody();
  for (const char* keys : {"n<cr>", "<esc>"}) {
    SCOPED_TRACE(keys);
    const int writes = fx->files.writes();
    t.keys(keys);
    EXPECT_EQ(final_time_screen(ctx), 0);
    EXPECT_EQ(fx->files.writes(), writes);
    EXPECT_EQ(slot(12).class_index[STAGE_FINAL], 0);
  }
}

TEST_F(FinalTimeScreenTest, YesCalculatesEachFinalOnce) {
  finish_everybody();
  // The same calculation run by hand on a twin of the event: once for F1
  // (fed by M21 and W21), once for the "*" of M35, then the class area.
  auto twin = std::make_unique<EventFixture>();
  ASSERT_EQ(twin->create(kFinishClassLines, kFinishEntryLines), 0);
  twin->files.set(twin->settings.run_data_name, fx->files.contents(fx->settings.run_data_name));
  ASSERT_EQ(twin->reload(), 0);
  const int twin_writes = twin->files.writes();
  twin->run_data->begin_operation(IntentLabel::final_starts);
  ASSERT_EQ(compute_final_starts(twin->event, *twin->run_data, class_index("F1")), 0);
  ASSERT_EQ(compute_final_starts(twin->event, *twin->run_data, NEXT_NONE), 0);
  ASSERT_EQ(twin->run_data->write_class_area(), 0);
  ASSERT_EQ(twin->run_data->end_operation(), 0);
  const int expected_writes = twin->files.writes() - twin_writes;

  const int writes = fx->files.writes();
  t.keys("<cr>");  // the answer starts as yes
  EXPECT_EQ(final_time_screen(ctx), 0);
  EXPECT_EQ(fx->files.writes() - writes, expected_writes);
  EXPECT_EQ(slot(12).class_index[STAGE_FINAL], class_index("F1"));  // M21 winner
  EXPECT_EQ(slot(13).class_index[STAGE_FINAL], class_index("F1"));  // W21 winner
  EXPECT_EQ(slot(16).class_index[STAGE_FINAL], class_index("F2"));  // M21 third
  EXPECT_EQ(slot(15).class_index[STAGE_FINAL], 0);                  // M35 feeds no final
  for (int i = 1; i <= 21; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fx->event.slot(i).class_index[STAGE_FINAL], twin->event.slot(i).class_index[STAGE_FINAL]);
    EXPECT_EQ(fx->event.slot(i).start[STAGE_FINAL], twin->event.slot(i).start[STAGE_FINAL]);
  }
  EXPECT_EQ(fx->files.contents(fx->settings.run_data_name),
            twin->files.contents(twin->settings.run_data_name));
  expect_file_matches_memory();
}

// A write that fails anywhere in the calculation (the file-size limit, a
// full disk; the intent's own writes included) leaves the run data file
// wholly as before it, and memory with it: put back at once when the disk
// takes the old bytes again, or at the next start, which says so, when it
// takes nothing more.
TEST_F(FinalTimeScreenTest, AFailedWriteAnywhereLeavesTheFileAsBefore) {
  finish_everybody();
  const std::string name = fx->settings.run_data_name;
  const std::string before = fx->files.contents(name);
  const std::string undone = platform::to_sjis("決勝時刻計算 が途中で止まっていたため");
  int failed = 0;
  for (const bool full : {false, true}) {
    bool whole = false;
    for (int n = 0; n < 1000 && !whole; ++n) {
      SCOPED_TRACE(std::string(full ? "full disk" : "one failed write") + " at write " + std::to_string(n));
      fx->files.set(name, before);
      ASSERT_EQ(fx->reload(), 0);
      bind();
      t.clear_output();
      fx->files.fail_write_after(n, 0, full);
      t.keys("<cr><cr>");
      EXPECT_EQ(final_time_screen(ctx), 0);
      const bool error = t.screen().text_utf8(22, 27, 22) == "書込みファイルのエラー";
      fx->files.fail_write_after(-1);
      whole = !error;
      if (whole) {
        EXPECT_NE(fx->files.contents(name), before);
        break;
      }
      ++failed;
      if (full) {
        // Nothing more reached the disk; the next start puts it back.
        fx->run_data.reset();
        fx->out.text.clear();
        ASSERT_EQ(fx->reload(), 0);
        bind();
        EXPECT_TRUE(fx->files.contents(name) == before || fx->out.text.find(undone) != std::string::npos);
      }
      EXPECT_EQ(fx->files.contents(name), before);
      EXPECT_EQ(slot(12).class_index[STAGE_FINAL], 0);
      expect_file_matches_memory();
    }
    EXPECT_TRUE(whole);
  }
  EXPECT_GE(failed, 8);  // every write of the calculation, and the intent's, in both ways
}

}  // namespace
}  // namespace pivex::testing
