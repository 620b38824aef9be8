// Every program of the project against the event's files: no command line
// and no link makes pivex-iof or pivex-print write a run data file or a file
// beside it, and a second pivex refused on a held event leaves nothing
// behind. Each case is refused with a message and a non-zero status, and
// every file of both events keeps its bytes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "entries/run_data_opening.h"
#include "entries/startup_dialogue.h"
#include "support/event_fixture.h"

namespace pivex {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string err;
};

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An event held open as pivex holds it: the run data file made from a class
// and an entry file, its intent, its lock and a journal beside it.
struct HeldEvent {
  Settings settings;
  std::unique_ptr<Event> event = std::make_unique<Event>();
  CapturedStartupOutput out;
  platform::PosixFileSystem files;
  std::unique_ptr<RunDataFile> run_data;

  explicit HeldEvent(const fs::path& dir) {
    std::ofstream(dir / "CLASS.IN", std::ios::binary)
        << testing::sjis_lines({"&BASE_TIME=9", "$F1,5,12:00,30,*,3,5,1:30,101", "@M21,F1,1,2:00"});
    std::ofstream(dir / "ENTRY.IN", std::ios::binary)
        << testing::sjis_lines({"101,山田 太郎,やまだ たろう,M21,10:00,34,東京ＯＬＣ,東京"});
    settings.quiet_mode = true;
    settings.class_file_name = (dir / "CLASS.IN").string();
    settings.entry_file_name = (dir / "ENTRY.IN").string();
    settings.run_data_name = (dir / "RUN_DATA").string();
    clear_event_data(*event);
    run_data = std::make_unique<RunDataFile>(*event, settings, files, out);
    opened = open_run_data(*run_data, *event, settings, files, out);
    std::ofstream(dir / "RUN_DATA.log", std::ios::binary) << "journal\r\n";
  }
  int opened = -1;
};

class EventGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"pivex", "pivex-iof", "pivex-print", "pivex-station-sim"}) {
      if (!fs::exists(std::string(PIVEX_BINARY_DIR) + "/" + p)) GTEST_SKIP() << p << " not built";
    }
    char tmpl[] = "/tmp/pivex-guard-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    for (const char* d : {"ev", "ev2", "out", "logs"}) fs::create_directories(root_ / d);
    ev_ = std::make_unique<HeldEvent>(root_ / "ev");
    ev2_ = std::make_unique<HeldEvent>(root_ / "ev2");
    ASSERT_EQ(ev_->opened, 0) << ev_->out.errors;
    ASSERT_EQ(ev2_->opened, 0) << ev2_->out.errors;
  }
  void TearDown() override {
    ev_.reset();
    ev2_.reset();
    if (!root_.empty()) fs::remove_all(root_);
  }

  // Every file under the two event folders and the output folder, by name.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (const char* d : {"ev", "ev2", "out"}) {
      for (const auto& e : fs::recursive_directory_iterator(root_ / d)) {
        if (e.is_symlink()) {
          files[e.path().string()] = "-> " + fs::read_symlink(e.path()).string();
        } else if (e.is_regular_file()) {
          files[e.path().string()] = bytes_of(e.path());
        }
      }
    }
    return files;
  }

  // The names of the files made, changed or gone since `before`.
  std::string changes(const std::map<std::string, std::string>& before) const {
    const auto now = snapshot();
    std::string out;
    for (const auto& [name, bytes] : now) {
      const auto it = before.find(name);
      if (it == before.end()) out += "made " + name + "\n";
      else if (it->second != bytes) out += "changed " + name + "\n";
    }
    for (const auto& [name, bytes] : before) {
      if (now.count(name) == 0) out += "gone " + name + "\n";
    }
    return out;
  }

  // Runs `command` (a program of the build and its arguments) in ev/; a
  // printing command reads a printer stream of one page.
  Outcome run(const std::string& command) const {
    const bool printing = command.rfind("pivex-print", 0) == 0;
    const std::string cmd = "cd '" + (root_ / "ev").string() + "' && " +
                            (printing ? "printf 'HELLO\\r\\n\\f' | " : "") + "LC_ALL=C.UTF-8 TZ=Asia/Tokyo " +
                            "timeout 30 " + std::string(PIVEX_BINARY_DIR) + "/" + command + " 2>'" +
                            (root_ / "logs" / "err").string() + "'";
    const int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, bytes_of(root_ / "logs" / "err")};
  }

  fs::path root_;
  std::unique_ptr<HeldEvent> ev_;
  std::unique_ptr<HeldEvent> ev2_;
};

TEST_F(EventGuard, NoProgramWritesAFileOfAnEvent) {
  const fs::path ev = root_ / "ev";
  fs::copy_file(ev / "RUN_DATA", ev / "EV");
  fs::create_symlink(ev / "RUN_DATA", ev / "LINK");
  fs::create_symlink(ev / "RUN_DATA", root_ / "out" / "out.pdf");
  fs::create_hard_link(ev / "RUN_DATA", ev / "hard.pdf");
  fs::create_directories(ev / "pages");
  fs::create_symlink(ev / "RUN_DATA", ev / "pages" / "index.html");
  const std::string abs = (ev / "RUN_DATA").string();
  const std::string iof_error = "はイベントのデータファイル (走行データかその隣のファイル) です。書き込みません";
  const std::string print_error = "is a file of an event";
  const struct {
    std::string command;
    const std::string& message;
  } rows[] = {
      {"pivex-iof --results RUN_DATA", iof_error},
      {"pivex-iof --watch --results RUN_DATA", iof_error},
      {"pivex-iof --results ./RUN_DATA", iof_error},
      {"pivex-iof --results ../ev2/RUN_DATA", iof_error},
      {"pivex-iof --results '" + abs + "'", iof_error},
      {"pivex-iof --entries RUN_DATA", iof_error},
      {"pivex-iof -R EV --results EV", iof_error},
      {"pivex-iof --results RUN_DATA.log", iof_error},
      {"pivex-iof --starts RUN_DATA.intent", iof_error},
      {"pivex-iof --starts RUN_DATA.lock", iof_error},
      {"pivex-iof --results LINK", iof_error},
      {"pivex-iof --results hard.pdf", iof_error},
      {"pivex-iof --results ../out/out.pdf", iof_error},
      {"pivex-iof --html pages", iof_error},
      {"pivex-print --out RUN_DATA", print_error},
      {"pivex-print --out ../out/out.pdf", print_error},
      {"pivex-print --out hard.pdf", print_error},
      {"pivex-print --out RUN_DATA.intent.new", print_error},
      {"pivex-print >>RUN_DATA.log", print_error},
      {"pivex-station-sim --kind si --link RUN_DATA.station --exit-at-end --script /dev/null", print_error},
      {"pivex-station-sim --kind si --link ../ev2/RUN_DATA.intent.new --exit-at-end --script /dev/null", print_error},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.command);
    const auto before = snapshot();
    const Outcome o = run(r.command);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(r.message), std::string::npos) << o.err;
    EXPECT_EQ(changes(before), "");
  }
  // Documents and pages beside the events are written as ever.
  EXPECT_EQ(run("pivex-iof --results ResultList.xml --html pages2").status, 0);
  EXPECT_TRUE(fs::exists(ev / "ResultList.xml"));
  EXPECT_TRUE(fs::exists(ev / "pages2" / "index.html"));
  EXPECT_EQ(run("pivex-print --out plain.pdf").status, 0);
  EXPECT_EQ(bytes_of(ev / "plain.pdf").rfind("%PDF", 0), 0u);
}

// The import writes CLASS.IN and ENTRY.IN: never over a file of an event.
TEST_F(EventGuard, ImportNeverReplacesAFileOfAnEvent) {
  const fs::path ev = root_ / "ev";
  fs::remove(ev / "ENTRY.IN");
  fs::create_hard_link(ev / "RUN_DATA", ev / "ENTRY.IN");
  const auto before = snapshot();
  const Outcome o = run("pivex-iof import '" PIVEX_SOURCE_DIR "/tests/fixtures/iof/entry_list.xml' --force");
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("ENTRY.IN はイベントのデータファイル"), std::string::npos) << o.err;
  EXPECT_EQ(changes(before), "");
}

// A second pivex on another name of a held run data file is refused and
// leaves no lock file of that name behind.
TEST_F(EventGuard, SecondProgramRefusedLeavesNothingBehind) {
  const fs::path ev = root_ / "ev";
  fs::create_hard_link(ev / "RUN_DATA", ev / "HARD");
  const auto before = snapshot();
  const Outcome o = run("pivex -R HARD </dev/null >/dev/null");
  EXPECT_EQ(o.status, 253);
  EXPECT_FALSE(fs::exists(ev / "HARD.lock"));
  EXPECT_FALSE(fs::exists(ev / "HARD.intent"));
  EXPECT_EQ(changes(before), "");
}

}  // namespace
}  // namespace pivex
