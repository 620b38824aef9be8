#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "core/settings.h"
#include "platform/file_io.h"
#include "interchange/iof/iof_export.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "entries/run_data_opening.h"
#include "entries/startup_dialogue.h"
#include "support/event_fixture.h"

namespace pivex::iof {
namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A watching exporter beside a program that owns (and has locked) the run
// data file: every committed result shows in a new, whole document within a
// second, and no read of the document ever sees a part of one.
TEST(IofWatch, EveryCommitGivesANewWholeDocument) {
  const auto dir = std::filesystem::temp_directory_path() / ("pivex-watch-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "CLASS.IN", std::ios::binary) << pivex::testing::sjis_lines({"&BASE_TIME=9", "@M21,$,1,2:00"});
  std::ofstream(dir / "ENTRY.IN", std::ios::binary) << pivex::testing::sjis_lines({
      "1,山田 太郎,やまだ たろう,M21,9:30,25,東京OLC,東京",
      "2,鈴木 花子,すずき はなこ,M21,9:32,31,京葉OL,千葉",
      "3,佐藤 一郎,さとう いちろう,M21,9:34,40,東京OLC,東京",
  });
  Settings settings;
  settings.quiet_mode = true;
  settings.class_file_name = (dir / "CLASS.IN").string();
  settings.entry_file_name = (dir / "ENTRY.IN").string();
  settings.run_data_name = (dir / "RUN_DATA").string();
  platform::PosixFileSystem files;
  CapturedStartupOutput out;
  auto event = std::make_unique<Event>();
  clear_event_data(*event);
  RunDataFile run_data(*event, settings, files, out);
  ASSERT_EQ(open_run_data(run_data, *event, settings, files, out), 0);

  ExportOptions options;
  options.run_data_name = settings.run_data_name;
  options.results_path = (dir / "results.xml").string();
  options.starts_path = (dir / "starts.xml").string();
  options.date = "2026-05-01";
  options.watch = true;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    watch_and_export(files, options);
    _exit(1);
  }

  using Clock = std::chrono::steady_clock;
  auto wait_for = [&](int ok_count) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(1500);
    int reads = 0;
    while (Clock::now() < deadline) {
      const std::string xml = read_file(dir / "results.xml");
      if (!xml.empty()) {
        ++reads;
        EXPECT_EQ(xml.substr(xml.size() - 14), "</ResultList>\n") << "a part of a document was seen";
        if (count_of(xml, "<Status>OK</Status>") == ok_count) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  ASSERT_TRUE(wait_for(0));
  for (std::uint16_t number = 1; number <= 3; ++number) {
    SCOPED_TRACE(number);
    ASSERT_EQ(find_entry(*event, run_data, number), ST_FOUND);
    EntryRecord& r = event->current_record;
    r.stage[0].status = STATUS_RECORDED;
    r.stage[0].elapsed = static_cast<TimeValue>(1800 + number);
    r.stage[0].finish = static_cast<TimeValue>(r.stage[0].start + r.stage[0].elapsed);
    ASSERT_EQ(run_data.write_entry_record(), ST_OK);
    ASSERT_EQ(run_data.sync(), ST_OK);
    EXPECT_TRUE(wait_for(number)) << "no new document within a second";
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pivex::iof
