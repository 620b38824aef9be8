// The journal file itself: lines, losses, the identity guard, and reading it
// back after damage.
#include "journal/journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "support/memory_file_system.h"
#include "platform/sjis_text.h"
#include "journal/journal_reader.h"

namespace pivex {
namespace {

JournalFacts facts(int entry, const char* name_utf8, const char* detail_utf8) {
  JournalFacts f;
  f.entry_number = entry;
  f.class_name = "M21";
  f.stage = 0;
  f.name = platform::to_sjis(name_utf8);
  f.detail = platform::to_sjis(detail_utf8);
  return f;
}

class JournalFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.set_date({2026, 5, 3});
    clock.set({10, 5, 9});
  }
  std::string text() const { return platform::to_utf8(files.contents("RUN_DATA.log")); }

  platform::MemoryFileSystem files;
  platform::FixedClock clock;
};

TEST_F(JournalFileTest, LinesAreKeptUntilWrittenAndAppendedToWhatIsThere) {
  files.set("RUN_DATA.log", "earlier\r\n");
  Journal journal(files, clock);
  ASSERT_TRUE(journal.open("RUN_DATA.log", nullptr));
  journal.record("RESULT", facts(101, "山田 太郎", "着 10:05:00"));
  EXPECT_EQ(text(), "earlier\r\n");  // nothing written before write_pending
  const int syncs = files.syncs();
  journal.write_pending();
  EXPECT_EQ(files.syncs(), syncs);
  journal.settle();
  EXPECT_EQ(files.syncs(), syncs + 1);
  journal.settle();  // nothing new: no sync
  EXPECT_EQ(files.syncs(), syncs + 1);
  EXPECT_EQ(text(), "earlier\r\n2026-05-03 10:05:09\tRESULT\t101\tM21\t予選\t山田 太郎\t着 10:05:00\r\n");
}

TEST_F(JournalFileTest, TabsAndLineEndsInTextsNeverSplitALine) {
  Journal journal(files, clock);
  ASSERT_TRUE(journal.open("RUN_DATA.log", nullptr));
  journal.record("ENTRY", facts(7, "a\tb\rc\nd", ""));
  journal.settle();
  EXPECT_EQ(text(), "2026-05-03 10:05:09\tENTRY\t7\tM21\t予選\ta b c d\t\r\n");
}

TEST_F(JournalFileTest, FailedWritesAreCountedAndToldByTheNextLine) {
  Journal journal(files, clock);
  ASSERT_TRUE(journal.open("RUN_DATA.log", nullptr));
  journal.record("RESULT", facts(1, "一", "x"));
  journal.record("RESULT", facts(2, "二", "y"));
  files.fail_write_after(0, 10);  // cut inside the first line
  journal.settle();
  EXPECT_EQ(journal.lost_lines(), 2u);
  EXPECT_TRUE(journal.take_failure_notice());
  journal.record("RESULT", facts(3, "三", "z"));
  journal.settle();
  EXPECT_EQ(journal.lost_lines(), 0u);
  EXPECT_FALSE(journal.take_failure_notice());  // said once
  // The cut line is ended so that it stays one damaged line.
  const JournalReading back = read_journal(files.contents("RUN_DATA.log"), {});
  EXPECT_EQ(back.damaged, 1);
  EXPECT_EQ(back.text,
            "2026-05-03 10:05:09  LOST          2\n"
            "2026-05-03 10:05:09  RESULT  3  M21  予選  三  z\n");
}

// A run cut off the power in the middle of a line: the next run's first
// line starts on a line of its own, so the torn one stays one damaged line
// and the new one is read.
TEST_F(JournalFileTest, ALineACutStoppedNeverTakesInTheNextOne) {
  const std::string whole = "2026-05-03 10:00:00\tSTART\t\t\t\t\tv1\r\n";
  const std::string torn = "2026-05-03 10:01:00\tRESU";
  for (const std::string& before : {whole + torn, whole + torn + "\r"}) {
    SCOPED_TRACE(before.size());
    files.set("RUN_DATA.log", before);
    Journal journal(files, clock);
    ASSERT_TRUE(journal.open("RUN_DATA.log", nullptr));
    journal.record("START", facts(0, "", "v2"));
    journal.settle();
    const std::string after = files.contents("RUN_DATA.log");
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(after.substr(before.size(), 2), "\r\n");
    const JournalReading reading = read_journal(after, {});
    EXPECT_EQ(reading.shown, 2);
    EXPECT_EQ(reading.damaged, 1);
    EXPECT_NE(reading.text.find("v2"), std::string::npos);
  }
  // A journal whose last line is whole gets nothing between it and the next.
  files.set("RUN_DATA.log", whole);
  Journal journal(files, clock);
  ASSERT_TRUE(journal.open("RUN_DATA.log", nullptr));
  journal.record("START", facts(0, "", "v2"));
  journal.settle();
  EXPECT_EQ(files.contents("RUN_DATA.log").substr(whole.size(), 4), "2026");
}

TEST(JournalReaderTest, FiltersAndSkipsDamage) {
  const std::string good1 = platform::to_sjis("2026-05-03 10:05:09\tRESULT\t101\tM21\t予選\t山田\t着 10:05:00\r\n");
  const std::string good2 = platform::to_sjis("2026-05-03 11:30:00\tSTATUS\t102\tW21\t予選\t鈴木\t棄権\r\n");
  const std::string start = "2026-05-03 09:00:00\tSTART\t\t\t\t\tPivex 1.09\r\n";
  const std::string hostile = "2026-05-03 11:31:00\tENTRY\t103\tM21\t\t\x1b]0;x\x07\t\r\n";
  const std::string garbage = "not a line\r\n";
  const std::string cut = "2026-05-03 11:40:00\tRESULT\t104\tM2";  // power cut mid-line
  const std::string bytes = start + good1 + garbage + good2 + hostile + cut;
  struct Case {
    const char* name;
    JournalFilter filter;
    std::string expected;
  };
  const Case cases[] = {
      {"every line", {},
       "2026-05-03 09:00:00  START          Pivex 1.09\n"
       "2026-05-03 10:05:09  RESULT  101  M21  予選  山田  着 10:05:00\n"
       "2026-05-03 11:30:00  STATUS  102  W21  予選  鈴木  棄権\n"
       "2026-05-03 11:31:00  ENTRY  103  M21    .]0;x.\n"},
      {"one entry", {102, -1}, "2026-05-03 11:30:00  STATUS  102  W21  予選  鈴木  棄権\n"},
      {"since 11:30", {0, 11 * 60 + 30},
       "2026-05-03 11:30:00  STATUS  102  W21  予選  鈴木  棄権\n"
       "2026-05-03 11:31:00  ENTRY  103  M21    .]0;x.\n"},
      {"no such entry", {999, -1}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JournalReading r = read_journal(bytes, c.filter);
    EXPECT_EQ(r.text, c.expected);
    EXPECT_EQ(r.damaged, 2);
  }
  int minute = 0;
  EXPECT_TRUE(parse_since("9:05", minute));
  EXPECT_EQ(minute, 545);
  for (const char* bad : {"", "9", "24:00", "10:60", "10:5", "a:10"}) EXPECT_FALSE(parse_since(bad, minute)) << bad;
}

// The journal is never the run data file, whatever name reaches it.
TEST(JournalGuardTest, RefusesTheRunDataFileByIdentity) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("pivex_journal_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string run_data = (dir / "RUN_DATA").string();
  std::ofstream(run_data) << "event";
  std::filesystem::create_hard_link(run_data, dir / "hard.log");
  std::filesystem::create_symlink(run_data, dir / "soft.log");
  std::filesystem::create_directory(dir / "folder.log");

  platform::PosixFileSystem files;
  platform::FixedClock clock;
  int error = 0;
  const std::unique_ptr<platform::File> data = files.open_read_write(run_data, error);
  ASSERT_TRUE(data);
  for (const char* name : {"hard.log", "soft.log", "folder.log"}) {
    SCOPED_TRACE(name);
    Journal journal(files, clock);
    EXPECT_FALSE(journal.open((dir / name).string(), data.get()));
    journal.record("END", {});
    journal.settle();
  }
  Journal fine(files, clock);
  EXPECT_TRUE(fine.open((dir / "RUN_DATA.log").string(), data.get()));
  fine.record("END", {});
  fine.settle();
  std::string contents;
  ASSERT_TRUE(files.read_whole(run_data, contents, error));
  EXPECT_EQ(contents, "event");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pivex
