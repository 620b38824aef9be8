// The serial line of a station: a device that is missing or is no terminal
// is refused at once, never waited for; a pseudo-terminal's hang-up is seen.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/pseudo_terminal.h"
#include "platform/serial_port.h"

namespace pivex::platform {
namespace {

// A device that is not there, or not a terminal, is no hang: open says no.
TEST(SerialPort, MissingDeviceOrPlainFileIsRefused) {
  auto missing = make_serial_port("/tmp/pivex-no-such-station", 38400);
  EXPECT_FALSE(missing->open());
  EXPECT_EQ(missing->fd(), -1);
  std::uint8_t byte = 0;
  EXPECT_EQ(missing->read(&byte, 1).state, SerialReadState::HungUp);
  EXPECT_FALSE(missing->write(&byte, 1));
  char name[] = "/tmp/pivex-plain-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  auto plain = make_serial_port(name, 38400);
  EXPECT_FALSE(plain->open());
  unlink(name);
  // A character device that is no terminal is not even opened.
  EXPECT_FALSE(make_serial_port("/dev/null", 38400)->open());
  EXPECT_FALSE(names_a_terminal("/dev/null"));
  EXPECT_FALSE(names_a_terminal("/dev/zero"));
  EXPECT_FALSE(names_a_terminal("/tmp"));
  EXPECT_FALSE(names_a_terminal("/tmp/pivex-no-such-station"));
  EXPECT_TRUE(names_a_terminal("/dev/tty"));  // the tty class (5:0)
}

// A station named by the program's own terminal is refused: the screen and
// the keyboard never become a station's line.
TEST(SerialPort, OwnTerminalIsRefused) {
  char folder[] = "/tmp/pivex-serial-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  PseudoTerminal pty(std::string(folder) + "/line");
  ASSERT_TRUE(pty.plug());
  EXPECT_TRUE(names_a_terminal(pty.link()));
  int console = open(pty.slave_name().c_str(), O_RDWR | O_NOCTTY);  // stands for standard input
  ASSERT_GE(console, 0);
  EXPECT_FALSE(make_serial_port(pty.link(), 38400, {console})->open());
  EXPECT_TRUE(make_serial_port(pty.link(), 38400, {})->open());
  close(console);
  pty.remove_link();
  rmdir(folder);
}

TEST(SerialPort, ReadsBytesAndSeesTheHangUp) {
  char folder[] = "/tmp/pivex-serial-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  PseudoTerminal pty(std::string(folder) + "/line");
  ASSERT_TRUE(pty.plug());
  auto line = make_serial_port(pty.link(), 9600);
  ASSERT_TRUE(line->open());
  std::uint8_t byte = 0;
  EXPECT_EQ(line->read(&byte, 1).state, SerialReadState::Nothing);  // empty, no wait
  const std::uint8_t sent[] = {0x0D, 0x0A, 0x11, 0x13, 0x03, 0x7F};  // bytes a cooked tty would change
  ASSERT_TRUE(pty.send(sent, sizeof sent));
  std::uint8_t got[16];
  std::size_t have = 0;
  for (int tries = 0; tries < 1000 && have < sizeof sent; ++tries) {
    SerialRead r = line->read(got + have, sizeof got - have);
    ASSERT_NE(r.state, SerialReadState::HungUp);
    have += r.count;
    if (r.state == SerialReadState::Nothing) {
      pollfd p{line->fd(), POLLIN, 0};
      poll(&p, 1, 100);
    }
  }
  ASSERT_EQ(have, sizeof sent);
  EXPECT_EQ(std::string(got, got + have), std::string(sent, sent + sizeof sent));
  ASSERT_TRUE(line->write(sent, 2));
  pty.unplug();
  EXPECT_EQ(line->read(&byte, 1).state, SerialReadState::HungUp);
  EXPECT_EQ(line->fd(), -1);
  pty.remove_link();
  rmdir(folder);
}

}  // namespace
}  // namespace pivex::platform
