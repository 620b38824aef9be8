// The journal lines of the finish-side actions, through the real screens
// with scripted keys: what each confirmed action leaves on record, and that
// nothing is on record for an action that was dropped.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "finish/absentee_screen.h"
#include "finish/data_entry_screen.h"
#include "finish/final_time_screen.h"
#include "finish/finish_fixture.h"
#include "platform/clock.h"
#include "platform/sjis_text.h"
#include "journal/journal.h"

namespace pivex::testing {
namespace {

class JournalLinesTest : public FinishTest {
 protected:
  void SetUp() override {
    FinishTest::SetUp();
    clock.set_date({2026, 5, 3});
    clock.set({11, 20, 5});
    ASSERT_TRUE(journal.open(journal_name_for(fx->settings.run_data_name), fx->run_data->data_file()));
    ctx.journal = &journal;
  }

  // The journal as it is on the disk, in UTF-8, without the time stamps
  // (checked once on their own), one string per line.
  std::vector<std::string> lines_on_disk() {
    const std::string bytes = fx->files.contents(journal_name_for(fx->settings.run_data_name));
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < bytes.size()) {
      const std::size_t end = bytes.find("\r\n", from);
      EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
      if (end == std::string::npos) break;
      const std::string line = platform::to_utf8(bytes.substr(from, end - from));
      EXPECT_EQ(line.substr(0, 20), "2026-05-03 11:20:05\t");
      lines.push_back(line.substr(20));
      from = end + 2;
    }
    return lines;
  }

  platform::FixedClock clock;
  Journal journal{fx->files, clock};
};

TEST_F(JournalLinesTest, FinishScreenActionsLeaveOneLineEach) {
  struct Case {
    const char* name;
    const char* keys;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"a finish time", "120<cr>10:45:30<cr><cr>",
       {"RESULT\t12\tM21\t予選\t山田 太郎\t着 10:45:30 所要 0:45:30 1位"}},
      {"a corrected finish time", "120<cr>10:46:00<cr><cr>",
       {"RESULT\t12\tM21\t予選\t山田 太郎\t着 10:45:30 所要 0:45:30 1位 → 着 10:46:00 所要 0:46:00 1位"}},
      {"a status from the panel", "140<cr><help><down><cr><cr><cr>",
       {"STATUS\t14\tM21\t予選\t佐藤 次郎\t棄権"}},
      {"a cancel", "120<cr><help><up><cr>y<cr>",
       {"CANCEL\t12\tM21\t予選\t山田 太郎\t着 10:46:00 所要 0:46:00 1位 → 取消"}},
      {"a dropped runner leaves nothing", "160<cr>11:00:00<cr><esc>", {}},
      {"the processed time", "0<cr>11:00:00<cr><cr>", {"PROCESSED\t\t\t\t\t処理済 10:46:00 → 11:00:00"}},
  };
  std::size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.keys(c.keys);
    run_until_script_ends(data_entry_screen);
    // The lines are on the disk by the time the screen waits for a key.
    const std::vector<std::string> lines = lines_on_disk();
    ASSERT_EQ(lines.size(), seen + c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines[seen + i], c.lines[i]);
    seen = lines.size();
  }
}

TEST_F(JournalLinesTest, AbsenteeBatchHasALinePerEntry) {
  t.keys("120<cr>130<cr>0<cr>y<cr>");
  run_until_script_ends(absentee_screen);
  journal.settle();
  EXPECT_EQ(lines_on_disk(), (std::vector<std::string>{
                                 "ABSENT\t12\tM21\t予選\t山田 太郎\t未着 → 欠席",
                                 "ABSENT\t13\tW21\t予選\t鈴木 花子\t未着 → 欠席",
                             }));
}

// The batch's lines are on the disk when the batch is: a cut while the screen
// is still open loses none of them.
TEST_F(JournalLinesTest, AbsenteeLinesAreSyncedWithTheBatch) {
  t.keys("120<cr>130<cr>0<cr>y<cr>");
  run_until_script_ends(absentee_screen);
  fx->files.power_loss();
  EXPECT_EQ(lines_on_disk(), (std::vector<std::string>{
                                 "ABSENT\t12\tM21\t予選\t山田 太郎\t未着 → 欠席",
                                 "ABSENT\t13\tW21\t予選\t鈴木 花子\t未着 → 欠席",
                             }));
}

TEST_F(JournalLinesTest, FinalCalculationListsEveryStartGiven) {
  t.keys(
      "120<cr>10:40:00<cr><cr>140<cr>10:50:00<cr><cr>160<cr>11:00:00<cr><cr>"
      "190<cr>11:10:00<cr><cr>130<cr>10:45:00<cr><cr>170<cr>10:55:00<cr><cr>"
      "200<cr>11:05:00<cr><cr>150<cr>11:00:00<cr><cr>180<cr>11:05:00<cr><cr>"
      "210<cr>11:10:00<cr><cr>");
  run_until_script_ends(data_entry_screen);
  const std::size_t results = lines_on_disk().size();
  EXPECT_EQ(results, 10u);
  t.keys("<cr>");
  EXPECT_EQ(final_time_screen(ctx), 0);
  journal.settle();
  std::vector<std::string> finals = lines_on_disk();
  finals.erase(finals.begin(), finals.begin() + static_cast<long>(results));
  // Every entry given a final start has its line, with class and start.
  int given = 0;
  for (int n = 12; n <= 21; ++n) {
    const EntrySlot& s = slot(static_cast<std::uint16_t>(n));
    if (s.class_index[STAGE_FINAL] == 0 || is_mark(s.start[STAGE_FINAL])) continue;
    ++given;
    const std::string prefix = "FINAL\t" + std::to_string(n) + "\t" +
                               platform::to_utf8(class_name(fx->event.cls(s.class_index[STAGE_FINAL]))) +
                               "\t決勝\t";
    bool found = false;
    for (const std::string& line : finals) found = found || line.rfind(prefix, 0) == 0;
    EXPECT_TRUE(found) << prefix;
  }
  EXPECT_GT(given, 0);
  EXPECT_EQ(finals.size(), static_cast<std::size_t>(given));
  EXPECT_NE(finals[0].find("スタート なし → "), std::string::npos) << finals[0];
}

// A journal that cannot be opened never stops the race: results are stored
// and the screen says once that the journal cannot be written.
TEST_F(JournalLinesTest, UnopenableJournalLosesLinesNotResults) {
  Journal closed{fx->files, clock};
  fx->files.fail_open(EACCES);
  ASSERT_FALSE(closed.open("elsewhere.log", nullptr));
  ctx.journal = &closed;
  t.keys("120<cr>10:45:30<cr><cr>140<cr>10:50:00<cr><cr>");
  run_until_script_ends(data_entry_screen);
  EXPECT_EQ(slot(12).finish[STAGE_PRE], at(10, 45, 30));
  EXPECT_EQ(slot(14).finish[STAGE_PRE], at(10, 50));
  EXPECT_EQ(closed.lost_lines(), 2u);
  // Shown with the screen after the first commit, once.
  EXPECT_EQ(t.screen().text_utf8(22, 13, 24), "記録ファイルに書けません");
  EXPECT_FALSE(closed.take_failure_notice());
  expect_file_matches_memory();
}

}  // namespace
}  // namespace pivex::testing
