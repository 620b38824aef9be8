// The printer port never writes a byte into a kept file (the run data file
// and the files beside it), whatever the name led to when the value of
// PIVEX_PRINTER was checked: the descriptor it opens is asked, by device and
// inode, before the first byte.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/event_files.h"
#include "platform/file_io.h"
#include "platform/printer_port.h"

namespace pivex::platform {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PrinterGuard, ALinkPlantedAfterTheCheckIsNeverWrittenThrough) {
  const fs::path dir = fs::temp_directory_path() / ("pivex-prguard-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path data = dir / "RUN_DATA";
  std::ofstream(data, std::ios::binary) << "the event";
  std::ofstream(data.string() + ".log", std::ios::binary) << "journal";
  PosixFileSystem files;
  const EventFiles event(data.string());
  const KeptFileCheck is_kept = [&](const FileIdentity& id) { return event.holds(files, id); };

  const struct {
    const char* what;
    fs::path target;
    bool hard;
  } rows[] = {
      {"symbolic link to the run data file", data, false},
      {"hard link to the run data file", data, true},
      {"symbolic link to the journal", fs::path(data.string() + ".log"), false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const fs::path printer = dir / "printer.prn";
    fs::remove(printer);
    // Checked at start-up: nothing there yet, nothing kept.
    EXPECT_FALSE(printer_target_is_kept(printer.c_str(), is_kept));
    auto port = open_printer_port(printer.c_str(), is_kept);
    // Planted before the first byte.
    if (r.hard) {
      fs::create_hard_link(r.target, printer);
    } else {
      fs::create_symlink(r.target, printer);
    }
    const std::string before = read_file(r.target);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(port->is_ready() && port->put_byte('X'));
    port->end_job();
    EXPECT_EQ(read_file(r.target), before);
  }
  // A file of its own takes the bytes.
  const fs::path plain = dir / "plain.prn";
  auto port = open_printer_port(plain.c_str(), is_kept);
  EXPECT_TRUE(port->is_ready() && port->put_byte('A'));
  port->end_job();
  EXPECT_EQ(read_file(plain), "A");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pivex::platform
