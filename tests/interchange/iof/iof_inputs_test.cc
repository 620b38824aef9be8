// pivex-iof against what it is given: every command line and every input
// file ends in an exit status and, on failure, a message that says why;
// never a signal, never an exception, never a write through a planted name.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/event_fixture.h"

namespace pivex::iof {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = 0;  // exit status, or -signal, or -1000 on timeout
  std::string err;
};

std::string exporter() {
  const char* dir = std::getenv("PIVEX_BINARY_DIR");
  return std::string(dir != nullptr ? dir : PIVEX_BINARY_DIR) + "/pivex-iof";
}

// Runs pivex-iof in `dir` with `args`; `as_nobody` drops to an ordinary user.
Outcome run_exporter(const fs::path& dir, const std::vector<std::string>& args, bool as_nobody = false) {
  int err_pipe[2];
  if (pipe(err_pipe) != 0) return Outcome{-2000, "pipe"};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err_pipe[1], 2);
    close(err_pipe[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    if (chdir(dir.c_str()) != 0) _exit(120);
    setenv("LC_ALL", "C.UTF-8", 1);  // the messages in UTF-8
    if (as_nobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(121);
    std::vector<std::string> argv{exporter()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> c;
    for (auto& a : argv) c.push_back(a.data());
    c.push_back(nullptr);
    execv(argv[0].c_str(), c.data());
    _exit(122);
  }
  close(err_pipe[1]);
  Outcome r;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    pollfd p{err_pipe[0], POLLIN, 0};
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
    if (left <= 0) {
      kill(pid, SIGKILL);
      r.status = -1000;
      break;
    }
    if (poll(&p, 1, left) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(err_pipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    r.err.append(buffer, static_cast<std::size_t>(n));
  }
  close(err_pipe[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  if (r.status != -1000) r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
  return r;
}

class IofInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(exporter())) GTEST_SKIP() << "pivex-iof not built";
    dir_ = fs::temp_directory_path() / ("pivex-iofcmd-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "folder");
    fs::permissions(dir_, fs::perms::all);
    auto fx = std::make_unique<pivex::testing::EventFixture>();
    ASSERT_EQ(fx->create({"&BASE_TIME=9", "@M21,*,1,2:00"},
                         {"1,山田 太郎,やまだ たろう,M21,9:30,25,東京OLC,東京",
                          "2,鈴木 花子,すずき はなこ,M21,9:32,31,京葉OL,千葉"}),
              0);
    image_ = fx->files.contents("RUN_DATA");
    put(dir_ / "RUN_DATA", image_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  static void put(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  std::string image_;
};

TEST_F(IofInputs, EveryFailureIsAMessageAndAStatus) {
  ASSERT_EQ(mkfifo((dir_ / "FIFO").c_str(), 0600), 0);
  put(dir_ / "SHORT", image_.substr(0, 100));
  put(dir_ / "UNREADABLE", image_);
  fs::permissions(dir_ / "UNREADABLE", fs::perms::none);
  std::string foreign = image_;
  foreign[0] = 'X';
  put(dir_ / "FOREIGN", foreign);
  std::string impossible = image_;
  impossible[22] = 30;  // base hour 30
  put(dir_ / "IMPOSSIBLE", impossible);
  const struct {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* says;  // part of the message; nullptr: no message wanted
    bool as_nobody = false;
  } rows[] = {
      {"a whole export", {}, 0, nullptr},
      {"run data a folder", {"-R", "folder"}, 1, "folder を読めません : Is a directory"},
      {"run data a FIFO", {"-R", "FIFO"}, 1, "not a regular file"},
      {"run data a device", {"-R", "/dev/zero"}, 1, "not a regular file"},
      {"run data missing", {"-R", "NONE"}, 1, "NONE を読めません\n"},
      {"run data unreadable", {"-R", "UNREADABLE"}, 1, "Permission denied", true},
      {"run data too short", {"-R", "SHORT"}, 1, "は完全な走行データファイルではありません"},
      {"another keyword", {"-R", "FOREIGN"}, 1, "のキーワードが違います"},
      {"an impossible header", {"-R", "IMPOSSIBLE"}, 1, "は完全な走行データファイルではありません"},
      {"results into a missing folder", {"--results", "none/ResultList.xml"}, 1, "に書き込めません : No such file"},
      {"results over a folder", {"--results", "folder"}, 1, "に書き込めません : Is a directory"},
      {"-R without a value", {"-R"}, 2, "の後に値がありません"},
      {"-R empty", {"-R", ""}, 2, "-R にファイル名を指定してください"},
      {"a bad date", {"--date", "2026-13-40"}, 2, "--date"},
      {"an unknown argument", {"--bogus"}, 2, "不明な引数です"},
      {"a name with control bytes", {"-R", "x\033]0;T\a"}, 1, "x.]0;T."},
      {"an entry list that is a folder", {"import", "folder"}, 1, nullptr},
      {"an entry list that is a FIFO", {"import", "FIFO"}, 1, nullptr},
      {"an entry list that is a device", {"import", "/dev/zero"}, 1, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const Outcome run = run_exporter(dir_, r.args, r.as_nobody);
    ASSERT_NE(run.status, 121) << "cannot become an ordinary user";
    EXPECT_EQ(run.status, r.status) << run.err;
    if (r.says != nullptr) {
      EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.err.find('\033'), std::string::npos) << "a message never drives the terminal";
  }
  EXPECT_EQ(get(dir_ / "RUN_DATA"), image_);
}

// A link planted in the publish folder at the old temporary name, and one at
// the destination: the run data file they point to is never written.
TEST_F(IofInputs, APlantedLinkNeverLeadsTheExportIntoTheRunData) {
  fs::create_symlink(dir_ / "RUN_DATA", dir_ / "ResultList.xml.tmp");
  fs::create_symlink(dir_ / "RUN_DATA", dir_ / "StartList.xml");
  // A document name that leads to the run data file is a file of the event:
  // refused before anything is written.
  const Outcome refused = run_exporter(dir_, {});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("StartList.xml はイベントのデータファイル"), std::string::npos) << refused.err;
  EXPECT_EQ(get(dir_ / "RUN_DATA"), image_);
  EXPECT_TRUE(fs::is_symlink(dir_ / "StartList.xml"));
  EXPECT_FALSE(fs::exists(dir_ / "ResultList.xml"));
  // A link planted where a temporary file might go is never written through.
  fs::remove(dir_ / "StartList.xml");
  const Outcome run = run_exporter(dir_, {});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(get(dir_ / "RUN_DATA"), image_);
  EXPECT_TRUE(fs::is_symlink(dir_ / "ResultList.xml.tmp"));
  EXPECT_NE(get(dir_ / "StartList.xml").find("<StartList"), std::string::npos);
  EXPECT_NE(get(dir_ / "ResultList.xml").find("<ResultList"), std::string::npos);
}

// Random command lines from the options and values the exporter knows, and
// random damage to the run data file: an exit status every time.
TEST_F(IofInputs, RandomCommandLinesAndImagesEndInAStatus) {
  const std::vector<std::string> tokens = {"-R", "-r", "-K", "-k", "--event", "--date", "--results", "--starts",
                                           "--watch-not", "RUN_DATA", "DAMAGED", "folder", "/dev/null", "",
                                           "2026-05-05", "PIVEX103", "x", "-Rfolder", "-RDAMAGED", "-H", "import",
                                           "--force", "--first-number", "7"};
  std::mt19937 random(9);
  int ran = 0;
  for (int round = 0; round < 60; ++round) {
    std::string damaged = image_.substr(0, 1360 + random() % (image_.size() - 1300));
    for (int flips = random() % 20; flips > 0; --flips) damaged[random() % damaged.size()] = static_cast<char>(random());
    put(dir_ / "DAMAGED", damaged);
    std::vector<std::string> args;
    for (int n = random() % 6; n > 0; --n) args.push_back(tokens[random() % tokens.size()]);
    SCOPED_TRACE(::testing::PrintToString(args));
    const Outcome run = run_exporter(dir_, args);
    EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 2) << run.status << " " << run.err;
    ++ran;
  }
  EXPECT_EQ(ran, 60);
  EXPECT_EQ(get(dir_ / "RUN_DATA"), image_);
}

}  // namespace
}  // namespace pivex::iof
