// Runs the built program with command lines that end before the run data
// file, and checks the exact bytes it prints, its exit status, and that it
// leaves the working folder untouched.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/options.h"
#include "app/startup.h"
#include "platform/sjis_text.h"

namespace pivex {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  std::string out;
  int status = -1;
};

// Runs pivex in `dir` with the locale `locale` and the arguments `args`.
ProgramRun run_pivex(const fs::path& dir, const char* locale, const std::string& args) {
  const std::string binary = std::string(PIVEX_BINARY_DIR) + "/pivex";
  const std::string cmd =
      "cd '" + dir.string() + "' && LC_ALL=" + locale + " '" + binary + "' " + args + " </dev/null";
  ProgramRun run;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return run;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
  const int st = pclose(pipe);
  run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return run;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(std::string(PIVEX_BINARY_DIR) + "/pivex")) GTEST_SKIP() << "pivex not built";
    char tmpl[] = "/tmp/pivex-startup-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  bool folder_empty() const { return fs::is_empty(dir_); }
  fs::path dir_;
};

TEST_F(StartupTest, HelpAndArgumentErrorEndWithStatusZero) {
  const std::string usage = usage_text("pivex");
  struct Case {
    const char* args;
    bool error_line;
  } cases[] = {
      {"-H", false}, {"-h -X", false}, {"-X", true}, {"-SN", true}, {"-C", true}, {"BAD", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string expected = banner_text() + (c.error_line ? argument_error_text() : "");
    const ProgramRun r = run_pivex(dir_, "C", c.args);
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.out.size(), expected.size());
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
    // The usage text follows, starting with argument 0 as typed.
    const std::string rest = r.out.substr(expected.size());
    const std::size_t first_line = usage.find('\n');
    EXPECT_TRUE(rest.ends_with(usage.substr(first_line)));
    EXPECT_NE(rest.find("/pivex {-<P> <[ESC][ESCA4][PR201]->}\n"), std::string::npos);
    EXPECT_TRUE(folder_empty());
  }
}

TEST_F(StartupTest, UnicodeLocalesShowUtf8) {
  // C.UTF-8 is installed; ja_JP.UTF-8 may not be, and the terminal of a
  // user who asks for it still shows UTF-8.
  for (const char* locale : {"C.UTF-8", "ja_JP.UTF-8"}) {
    SCOPED_TRACE(locale);
    const ProgramRun r = run_pivex(dir_, locale, "-X");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("Ｐｉｖｅｘ           Ver.1.09"));
    EXPECT_NE(r.out.find("\t*** 引数エラー ***\n"), std::string::npos);
    EXPECT_NE(r.out.find("\t\t{-S} (入力時の表示を寡黙に)\n"), std::string::npos);
    EXPECT_TRUE(folder_empty());
  }
}

}  // namespace
}  // namespace pivex

namespace pivex {
namespace {

TEST(RunDataExitStatus, EachOutcomeOfTheOpenHasItsStatus) {
  const struct {
    StatusCode opened;
    int exit_status;
  } cases[] = {
      {ST_OK, 0},
      {E_FATAL, 253},          // cannot be created or opened, or in use
      {E_WRITE, 2},            // the new file could not be written
      {E_BAD_CLASS_DATA, 3},   // class area short
      {E_BAD_DATA_FILE, 3},    // keyword differs
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opened);
    EXPECT_EQ(run_data_exit_status(c.opened), c.exit_status);
  }
}

}  // namespace
}  // namespace pivex
