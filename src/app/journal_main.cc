// pivex-journal: the race-day journal of an event shown in UTF-8, every line
// or those of one entry or since a time of day. It only reads the journal.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "platform/sjis_text.h"
#include "journal/journal.h"
#include "journal/journal_reader.h"

namespace {

constexpr const char* kUsage =
    "使い方: pivex-journal [-R RUN_DATA] [--entry 番号] [--since HH:MM] [記録ファイル]\n"
    "  記録ファイル (既定: RUN_DATA.log) を UTF-8 で表示します。\n"
    "  --entry N      エントリ番号 N の行だけ\n"
    "  --since HH:MM  その時刻以降の行だけ\n"
    "Usage: pivex-journal [-R RUN_DATA] [--entry N] [--since HH:MM] [JOURNAL]\n";

int usage_error(const std::string& what) {
  std::fprintf(stderr, "pivex-journal: %s\n%s", what.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string run_data = "RUN_DATA";
  std::string journal_file;
  pivex::JournalFilter filter;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "-h" || a == "-H" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if ((a == "-R" || a == "-r") && has_value) {
      run_data = argv[++i];
    } else if (a == "--entry" && has_value) {
      const std::string_view v = argv[++i];
      char* end = nullptr;
      const long n = std::strtol(argv[i], &end, 10);
      if (v.empty() || *end != '\0' || n < 1 || n > 65534) return usage_error("エントリ番号が正しくありません");
      filter.entry_number = static_cast<int>(n);
    } else if (a == "--since" && has_value) {
      if (!pivex::parse_since(argv[++i], filter.since_minute)) return usage_error("時刻は HH:MM で指定します");
    } else if (!a.empty() && a[0] != '-' && journal_file.empty()) {
      journal_file = a;
    } else {
      return usage_error("引数の指定に誤りがあります: " + std::string(a));
    }
  }
  if (journal_file.empty()) journal_file = pivex::journal_name_for(run_data);

  pivex::platform::PosixFileSystem files;
  std::string bytes;
  int error = 0;
  // A race day's journal grows with the day: read whatever its length (as
  // far as memory takes it), never held to the import files' limit.
  constexpr long long kAnyLength = 1LL << 62;
  if (!files.read_whole_up_to(journal_file, kAnyLength, bytes, error)) {
    const std::string name = pivex::platform::to_utf8(journal_file);
    std::fprintf(stderr, "pivex-journal: 記録ファイル %s を読めません: %s\n", name.c_str(),
                 pivex::platform::file_error_text(error).c_str());
    return 1;
  }
  const pivex::JournalReading reading = pivex::read_journal(bytes, filter);
  std::fputs(reading.text.c_str(), stdout);
  if (reading.damaged > 0) {
    std::fprintf(stderr, "pivex-journal: 損傷した行を %d 行とばしました (damaged lines skipped)\n", reading.damaged);
  }
  return 0;
}
