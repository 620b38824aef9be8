// The real printer port: where PIVEX_PRINTER sends the bytes, and what
// "ready" means for a device, a file and a print command.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/printer_port.h"
#include "printer_rig.h"
#include "printing/printer.h"

namespace pivex::platform {
namespace {

using Kind = PrinterTarget::Kind;

// A fresh directory for one test.
struct TempDir {
  TempDir() {
    char tmpl[] = "/tmp/pivex-printer-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string file(const char* name) const { return path + "/" + name; }
  std::string path;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Offers each byte until the port takes it (at most a few seconds).
bool send_all(PrinterPort& port, const std::string& bytes) {
  for (char c : bytes) {
    bool taken = false;
    for (int i = 0; i < 200 && !taken; ++i) {
      taken = port.is_ready() && port.put_byte(static_cast<std::uint8_t>(c));
    }
    if (!taken) return false;
  }
  return true;
}

// Waits until `path` holds `want` (a print command finishes on its own time).
std::string wait_for_contents(const std::string& path, const std::string& want) {
  std::string got;
  for (int i = 0; i < 250; ++i) {
    got = read_file(path);
    if (got == want) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return got;
}

TEST(PrinterTarget, ValuesOfTheEnvironmentVariable) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* value;
    Kind kind;
    std::string name;
  };
  const std::string out = dir.file("out.prn");
  const Case cases[] = {
      {nullptr, Kind::Defaults, ""},
      {"", Kind::Defaults, ""},
      {"/dev/usb/lp0", Kind::Device, "/dev/usb/lp0"},
      {"/dev/pivex-no-such-printer", Kind::Device, "/dev/pivex-no-such-printer"},
      {fifo.c_str(), Kind::Device, fifo},
      {out.c_str(), Kind::File, out},
      {"|lp -d QUEUE -o raw", Kind::Pipe, "lp -d QUEUE -o raw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    const PrinterTarget t = parse_printer_target(c.value);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.name, c.name);
  }
}

TEST(PrinterPortFile, BytesAreAppended) {
  TempDir dir;
  const std::string path = dir.file("out.prn");
  std::ofstream(path, std::ios::binary) << "old";
  auto port = open_printer_port(path.c_str());
  ASSERT_TRUE(send_all(*port, std::string("\x1B\x40\x00Z", 4)));
  port->end_job();
  EXPECT_EQ(read_file(path), std::string("old\x1B\x40\x00Z", 7));
  // A file taken away between printouts is made again by the next one.
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_TRUE(send_all(*port, "new"));
  port->end_job();
  EXPECT_EQ(read_file(path), "new");
}

TEST(PrinterPortDevice, MissingDeviceIsNotReadyAndIsNotCreated) {
  const char* path = "/dev/pivex-no-such-printer";
  auto port = open_printer_port(path);
  EXPECT_FALSE(port->is_ready());
  EXPECT_FALSE(port->put_byte('A'));
  EXPECT_NE(access(path, F_OK), 0);
}

TEST(PrinterPortDevice, ReadyOnlyWhileSomethingTakesTheBytes) {
  // A FIFO behaves as a printer device: not ready without a reader, ready
  // while one reads, and its reader going away ends nothing but readiness.
  TempDir dir;
  const std::string fifo = dir.file("lp");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto port = open_printer_port(fifo.c_str());
  EXPECT_FALSE(port->is_ready());

  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(send_all(*port, "AB"));
  char got[4] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 2);
  EXPECT_EQ(std::string(got, 2), "AB");

  close(reader);  // switched off: writing now fails without ending the program
  EXPECT_FALSE(port->put_byte('C') && port->put_byte('D'));
  EXPECT_FALSE(port->is_ready());
}

TEST(PrinterPortPipe, CommandReceivesTheBytesOfEachPrintout) {
  TempDir dir;
  const std::string out = dir.file("queue.prn");
  const std::string value = "|cat >> '" + out + "'";
  auto port = open_printer_port(value.c_str());
  ASSERT_TRUE(send_all(*port, std::string("J1\0", 3)));
  port->end_job();
  EXPECT_EQ(wait_for_contents(out, std::string("J1\0", 3)), std::string("J1\0", 3));
  ASSERT_TRUE(send_all(*port, "J2"));  // a new command for the next printout
  port->end_job();
  EXPECT_EQ(wait_for_contents(out, std::string("J1\0J2", 5)), std::string("J1\0J2", 5));
}

TEST(PrinterPortPipe, CommandInheritsNoOtherFileOfTheProgram) {
  TempDir dir;
  const std::string out = dir.file("fds");
  const int kept = dup2(STDIN_FILENO, 100);  // stands for the run data file and its lock
  ASSERT_EQ(kept, 100);
  const std::string value =
      "|if [ -e /proc/self/fd/100 ]; then echo open >> '" + out + "'; else echo closed >> '" + out + "'; fi";
  auto port = open_printer_port(value.c_str());
  port->is_ready();
  port->end_job();
  EXPECT_EQ(wait_for_contents(out, "closed\n"), "closed\n");
  close(kept);
}

TEST(PrinterPortPipe, CommandThatDoesNotReadIsNotReady) {
  auto port = open_printer_port("|sleep 2");
  bool stalled = false;
  for (int i = 0; i < 4000000 && !stalled; ++i) {
    stalled = !(port->is_ready() && port->put_byte('x'));
  }
  EXPECT_TRUE(stalled);
  port->end_job();
}

TEST(PrinterPortPipe, EndedCommandIsNotReadyThenStartedAgain) {
  // The command fails the first time (no flag file yet) and works after.
  TempDir dir;
  const std::string flag = dir.file("flag");
  const std::string out = dir.file("out.prn");
  const std::string value = "|if [ -e '" + flag + "' ]; then cat >> '" + out + "'; else touch '" +
                            flag + "'; exit 1; fi";
  auto port = open_printer_port(value.c_str());
  // While the first command is gone the port is not ready; a Printer waiting
  // on it is ended by ESC and the program goes on.
  Settings settings;
  int polls = 0;
  Printer printer(settings, *port, [&polls]() -> std::uint16_t {
    return ++polls > 20 ? KEY_ESC : KEY_NONE;
  });
  port->is_ready();  // starts the command
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int i = 0; i < 50 && port->is_ready(); ++i) port->put_byte('-');
  EXPECT_FALSE(port->is_ready());
  EXPECT_EQ(printer.printer_put_byte('A'), ST_PRINT_CANCELLED);
  // A second later the command is started again and takes the bytes.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_TRUE(send_all(*port, "OK"));
  port->end_job();
  EXPECT_EQ(wait_for_contents(out, "OK"), "OK");
}

}  // namespace
}  // namespace pivex::platform
