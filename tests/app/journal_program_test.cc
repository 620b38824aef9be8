// pivex-journal on the journal of a long race day: read whatever its length.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace pivex {
namespace {

namespace fs = std::filesystem;

TEST(JournalProgram, AJournalOfAnyLengthIsRead) {
  const std::string program = std::string(PIVEX_BINARY_DIR) + "/pivex-journal";
  if (!fs::exists(program)) GTEST_SKIP() << "pivex-journal not built";
  char tmpl[] = "/tmp/pivex-journal-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  const fs::path journal = dir / "RUN_DATA.log";
  // More than 4 MB (the import files' limit) of lines, the last one different.
  int lines = 0;
  {
    std::ofstream out(journal, std::ios::binary);
    const std::string line = "2027-05-03 10:00:00\tRESULT\t101\tM21\t\tA\t10:05:00 -> 10:06:00 padding padding\r\n";
    while (out.tellp() < 5 * 1024 * 1024) {
      out << line;
      ++lines;
    }
    out << "2027-05-03 15:59:59\tEND\t\t\t\t\tlast line\r\n";
    ++lines;
  }
  ASSERT_GT(fs::file_size(journal), 4u * 1024 * 1024);
  const std::string cmd = "LC_ALL=C.UTF-8 '" + program + "' '" + journal.string() + "' 2>'" +
                          (dir / "err").string() + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  int shown = 0;
  std::string last;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    ++shown;
    last = buffer;
  }
  const int rc = pclose(pipe);
  std::ifstream err_file(dir / "err");
  const std::string err((std::istreambuf_iterator<char>(err_file)), std::istreambuf_iterator<char>());
  fs::remove_all(dir);
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << err;
  EXPECT_EQ(shown, lines);
  EXPECT_NE(last.find("last line"), std::string::npos) << last;
}

}  // namespace
}  // namespace pivex
