// Printouts that fail: kept, journalled, told once, and printed again.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/sjis_text.h"
#include "printer_rig.h"
#include "printing/printer.h"
#include "journal/journal.h"
#include "support/memory_file_system.h"

namespace pivex {
namespace {

using testing::PrinterRig;

PrintJobLabel ticket_of(int entry, const char* name) {
  PrintJobLabel label{platform::to_sjis("速報"), {}};
  label.facts.entry_number = entry;
  label.facts.class_name = "M21";
  label.facts.stage = 0;
  label.facts.name = platform::to_sjis(name);
  return label;
}

struct FailedPrintoutsTest : ::testing::Test {
  void SetUp() override {
    clock.set_date({2026, 5, 3});
    clock.set({10, 5, 9});
    ASSERT_TRUE(journal.open("RUN_DATA.log", nullptr));
    rig.printer.set_journal(&journal);
  }
  // Prints one labelled printout; returns its job number.
  std::uint64_t print(const std::string& bytes, PrintJobLabel label) {
    rig.printer.set_job_label(std::move(label));
    EXPECT_EQ(rig.printer.printer_send_bytes(bytes), ST_OK);
    rig.printer.end_job();
    return rig.port.jobs.size();
  }
  std::string journal_text() {
    journal.settle();
    return platform::to_utf8(files.contents("RUN_DATA.log"));
  }

  platform::MemoryFileSystem files;
  platform::FixedClock clock;
  Journal journal{files, clock};
  PrinterRig rig;
};

TEST_F(FailedPrintoutsTest, AFailureIsKeptJournalledAndToldOnce) {
  const std::uint64_t first = print("T101", ticket_of(101, "山田 太郎"));
  print("T102", ticket_of(102, "鈴木一郎"));
  const std::uint64_t list = print("LIST", PrintJobLabel{platform::to_sjis("リスト"), {}});
  rig.port.fail_job(first, platform::to_sjis("印刷コマンドの終了コード1"));
  rig.port.fail_job(list, platform::to_sjis("印刷コマンドの終了コード1"));
  EXPECT_EQ(rig.printer.take_failure_notice(), "");  // nothing known before the outcomes come in
  rig.printer.pump();
  ASSERT_EQ(rig.printer.kept_jobs().size(), 2u);
  EXPECT_EQ(rig.printer.kept_jobs()[0].bytes, "T101");
  EXPECT_EQ(rig.printer.kept_jobs()[1].bytes, "LIST");
  EXPECT_EQ(platform::to_utf8(rig.printer.take_failure_notice()),
            "印刷できませんでした　未印刷2件はデータ入力のF2で再印刷");
  EXPECT_EQ(rig.printer.take_failure_notice(), "");
  EXPECT_EQ(journal_text(),
            "2026-05-03 10:05:09\tPRINT_FAILED\t101\tM21\t予選\t山田 太郎\t速報 印刷コマンドの終了コード1\r\n"
            "2026-05-03 10:05:09\tPRINT_FAILED\t\t\t\t\tリスト 印刷コマンドの終了コード1\r\n");
}

TEST_F(FailedPrintoutsTest, PrintedAgainEachAsItsOwnJobAndFailingAgainKeptAgain) {
  const std::uint64_t first = print("T101", ticket_of(101, "山田 太郎"));
  const std::uint64_t second = print("T102", ticket_of(102, "鈴木一郎"));
  rig.port.fail_job(first, "x");
  rig.port.fail_job(second, "x");
  rig.printer.pump();
  ASSERT_EQ(rig.printer.kept_jobs().size(), 2u);
  const std::size_t jobs_before = rig.port.jobs.size();
  EXPECT_EQ(rig.printer.print_kept_jobs(), ST_OK);
  EXPECT_TRUE(rig.printer.kept_jobs().empty());
  ASSERT_EQ(rig.port.jobs.size(), jobs_before + 2);
  EXPECT_EQ(rig.port.jobs[jobs_before], "T101");
  EXPECT_EQ(rig.port.jobs[jobs_before + 1], "T102");
  // The reprint of 102 fails again: it is kept again, with its label.
  rig.port.fail_job(jobs_before + 2, "y");
  rig.printer.pump();
  ASSERT_EQ(rig.printer.kept_jobs().size(), 1u);
  EXPECT_EQ(rig.printer.kept_jobs()[0].label.facts.entry_number, 102);
  const std::string text = journal_text();
  EXPECT_NE(text.find("\tREPRINT\t101\tM21\t予選\t山田 太郎\t速報\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tPRINT_FAILED\t102\tM21\t予選\t鈴木一郎\t速報 y\r\n"), std::string::npos) << text;
}

TEST_F(FailedPrintoutsTest, EscapeDuringAReprintKeepsWhatWasNotPrinted) {
  rig.port.fail_job(print("AAAA", ticket_of(1, "一")), "x");
  rig.port.fail_job(print("BBBB", ticket_of(2, "二")), "x");
  rig.printer.pump();
  // The printer stops inside the first printout; ESC ends the wait.
  rig.port.not_ready_after(2);
  rig.on_poll = [this]() -> std::uint16_t { return rig.port.is_ready() ? KEY_NONE : KEY_ESC; };
  EXPECT_EQ(rig.printer.print_kept_jobs(), ST_PRINT_CANCELLED);
  ASSERT_EQ(rig.printer.kept_jobs().size(), 2u);
  EXPECT_EQ(rig.printer.kept_jobs()[0].bytes, "AAAA");
  EXPECT_EQ(rig.printer.kept_jobs()[1].bytes, "BBBB");
}

TEST_F(FailedPrintoutsTest, PastTheLimitAFailureIsToldAndJournalledNotKept) {
  // A card job just below the limit (its bytes straight into the port: the
  // rig would take its many polls for a hang).
  rig.port.bytes.append(KEPT_PRINT_BYTES - 10, 'x');
  rig.printer.set_job_label(PrintJobLabel{platform::to_sjis("ＣＣ"), {}});
  rig.printer.end_job();
  rig.port.fail_job(rig.port.jobs.size(), "x");
  rig.port.fail_job(print("T101 is more than ten bytes", ticket_of(101, "山田 太郎")), "x");
  rig.printer.pump();
  ASSERT_EQ(rig.printer.kept_jobs().size(), 1u);
  EXPECT_EQ(platform::to_utf8(rig.printer.take_failure_notice()),
            "印刷できませんでした　未印刷1件（保存できない1件は記録ファイルに）");
  EXPECT_NE(journal_text().find("\tPRINT_FAILED\t101\tM21\t予選\t山田 太郎\t速報 x（保存できません）\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace pivex
