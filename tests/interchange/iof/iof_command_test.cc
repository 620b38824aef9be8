// The pivex-iof program itself: its messages in Japanese through the
// terminal's encoding, its exit statuses, the zone warning on standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sjis_text.h"

namespace pivex::iof {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs pivex-iof in `dir` with the environment settings `env` and `args`.
Outcome run(const fs::path& dir, const std::string& env, const std::string& args) {
  const std::string program = std::string(PIVEX_BINARY_DIR) + "/pivex-iof";
  const std::string cmd = "cd '" + dir.string() + "' && env -u LANGUAGE " + env + " '" + program + "' " + args +
                          " >out.txt 2>err.txt";
  const int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, file_bytes(dir / "out.txt"), file_bytes(dir / "err.txt")};
}

class IofCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(std::string(PIVEX_BINARY_DIR) + "/pivex-iof")) GTEST_SKIP() << "pivex-iof not built";
    dir = fs::temp_directory_path() / ("pivex-iof-cmd-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(IofCommand, MessagesInJapaneseInTheTerminalsEncoding) {
  const Outcome utf8 = run(dir, "LC_ALL=C.UTF-8", "--bogus");
  EXPECT_EQ(utf8.status, 2);
  EXPECT_EQ(utf8.err.rfind("不明な引数です: --bogus\n使い方 (usage):", 0), 0u) << utf8.err;
  const Outcome sjis = run(dir, "LC_ALL=C LANG=", "--bogus");
  EXPECT_EQ(sjis.err.rfind(platform::to_sjis("不明な引数です: --bogus"), 0), 0u);

  const Outcome help = run(dir, "LC_ALL=C.UTF-8", "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--date        大会の日付。省略時は今日。 / Event date; defaults to today."), std::string::npos);
  EXPECT_NE(help.out.find("import ENTRYLIST.xml"), std::string::npos);
}

TEST_F(IofCommand, WarnsOnceWhenTheZoneIsUtcAndNoOffsetIsGiven) {
  const std::string warning = "警告: この機械の時間帯は UTC です";
  const Outcome utc = run(dir, "LC_ALL=C.UTF-8 TZ=UTC", "-R NONE");
  EXPECT_EQ(utc.status, 1);
  EXPECT_EQ(utc.err.rfind(warning, 0), 0u) << utc.err;
  EXPECT_NE(utc.err.find("\nNONE を読めません\n"), std::string::npos) << utc.err;
  EXPECT_EQ(std::count(utc.err.begin(), utc.err.end(), '\n'), 2);
  for (const char* env : {"LC_ALL=C.UTF-8 TZ=Asia/Tokyo", "LC_ALL=C.UTF-8 TZ=JST-9"}) {
    EXPECT_EQ(run(dir, env, "-R NONE").err, "NONE を読めません\n") << env;
  }
  EXPECT_EQ(run(dir, "LC_ALL=C.UTF-8 TZ=UTC", "-R NONE --utc-offset +09:00").err, "NONE を読めません\n");
}

TEST_F(IofCommand, ImportRefusesToReplaceTheEntryFile) {
  std::ofstream(dir / "ENTRY.IN") << "101,A,,M21\r\n";
  const Outcome r = run(dir, "LC_ALL=C.UTF-8", "import '" PIVEX_SOURCE_DIR "/tests/fixtures/iof/entry_list.xml'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ENTRY.IN が既にあります。置き換えるには --force を付けてください\n");
  const Outcome forced =
      run(dir, "LC_ALL=C.UTF-8", "import '" PIVEX_SOURCE_DIR "/tests/fixtures/iof/entry_list.xml' --force");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(forced.out.find("ENTRY.IN: 5 件を書きます、除外 2 件"), std::string::npos) << forced.out;
}

// Names and file names from outside reach the terminal without their
// control characters (ESC, CSI in its C1 form, CR).
TEST_F(IofCommand, ControlCharactersFromOutsideNeverReachTheTerminal) {
  std::ofstream(dir / "in.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<EntryList xmlns=\"http://www.orienteering.org/datastandard/3.0\">"
                                   "<Event><Name>E</Name></Event><PersonEntry><Person><Name>"
                                   "<Family>森&#xD;x</Family><Given>\xC2\x9B" "2J一</Given>"
                                   "</Name></Person></PersonEntry></EntryList>";
  // The document is no valid entry list: the schema check that PIVEX_IOF_XSD
  // turns on would refuse it before its names are read, so it is left out.
  const Outcome r = run(dir, "-u PIVEX_IOF_XSD LC_ALL=C.UTF-8", "import in.xml");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("(森.x　.2J一): クラスがありません"), std::string::npos) << r.out;
  const Outcome named = run(dir, "-u PIVEX_IOF_XSD LC_ALL=C.UTF-8", "import \"$(printf '\\033]0;x\\007.xml')\"");
  EXPECT_EQ(named.status, 1);
  EXPECT_NE(named.err.find(".]0;x..xml を読めません : No such file or directory"), std::string::npos) << named.err;
  for (const Outcome* o : {&r, &named}) {
    for (char c : o->out + o->err) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    EXPECT_EQ((o->out + o->err).find("\xC2\x9B"), std::string::npos);
  }
}

}  // namespace
}  // namespace pivex::iof
