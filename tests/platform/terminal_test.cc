// The terminal on a pseudo-terminal: raw mode, key translation, the encoding
// edge, the PC-98 private sequences and the size check.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include <string>

#include "platform/sjis_text.h"
#include "platform/terminal.h"

namespace pivex::platform {
namespace {

// A pseudo-terminal pair: the Terminal under test runs on the slave side, while the test types and
// reads the screen on the master side. It owns both descriptors, so it is declared before the
// Terminal and outlives it.
class Pty {
 public:
  Pty(int columns = 80, int rows = 25) {
    // O_NOCTTY keeps the pair from becoming the controlling terminal of the test process. The
    // slave can be opened only after grantpt and unlockpt.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    resize(columns, rows);
  }
  ~Pty() {
    close(slave_);
    close(master_);
  }
  void resize(int columns, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  void type(const std::string& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Everything the program wrote, until the line is quiet for a moment.
  std::string screen_bytes() {
    std::string out;
    char buffer[4096];
    pollfd p{master_, POLLIN, 0};
    // Each 100 ms without output ends the collection. Bytes read are gone from the line, so a
    // later call returns only what was written since.
    while (poll(&p, 1, 100) > 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
  bool canonical() const {
    termios t{};
    tcgetattr(slave_, &t);
    // Needs both line editing and echo, so false means that at least one of them is off.
    return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
  }
  int slave() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
};

KeyDefinitionTable programmed_table() {
  KeyDefinitionTable t;
  const std::uint8_t down[6] = {0x1B, 'h', 0, 0, 0, 0};
  t.write_definition(KEYDEF_DOWN, down);
  return t;
}

TEST(Terminal, RawWhileOpenCookedAfterwards) {
  Pty pty;
  ASSERT_TRUE(pty.canonical());
  // The inner scope ends the Terminal while the Pty is still open, so the restored mode can be
  // read afterwards.
  KeyDefinitionTable keys;
  {
    Terminal terminal(keys, true, pty.slave(), pty.slave(), true);
    EXPECT_FALSE(pty.canonical());
  }
  EXPECT_TRUE(pty.canonical());
  EXPECT_NE(pty.screen_bytes().find("\033[?25h"), std::string::npos);  // cursor shown on the way out
}

TEST(Terminal, KeysArriveAsTheMachineSendsThem) {
  Pty pty;
  const KeyDefinitionTable keys = programmed_table();
  Terminal terminal(keys, true, pty.slave(), pty.slave(), true);
  // The Down key becomes Esc h from the table. Its second byte has to be ready without a wait,
  // since that is how a reader tells a key code from a lone Esc.
  pty.type("\033[B");
  EXPECT_EQ(terminal.read_byte(), 0x1B);
  ASSERT_TRUE(terminal.byte_ready());
  EXPECT_EQ(terminal.read_byte(), 'h');
  EXPECT_FALSE(terminal.byte_ready());
  pty.type("\033");  // a lone Esc, told by the short wait
  EXPECT_EQ(terminal.read_byte(), 0x1B);
  EXPECT_FALSE(terminal.byte_ready());
  pty.type("\033y");  // Esc and a key typed ahead: the Esc stays alone
  EXPECT_EQ(terminal.read_byte(), 0x1B);
  // The y is already typed but must not be reported yet, or Esc and y would look like one two-byte
  // key. The next read still delivers it.
  EXPECT_FALSE(terminal.byte_ready());
  EXPECT_EQ(terminal.read_byte(), 'y');
  pty.type("山\x7F");
  const std::string yama = to_sjis("山");
  EXPECT_EQ(terminal.read_byte(), static_cast<unsigned char>(yama[0]));
  EXPECT_EQ(terminal.read_byte(), static_cast<unsigned char>(yama[1]));
  EXPECT_EQ(terminal.read_byte(), 0x08);
  terminal.set_machine_pc98(false);
  pty.type("\033[H");
  EXPECT_EQ(terminal.read_byte(), 0x00);
  EXPECT_EQ(terminal.read_byte(), 0x47);
  pty.type("abc");
  // Waits until the typed keys have arrived; discarding before that would find nothing to drop.
  while (!terminal.byte_ready()) {
  }
  terminal.discard_typeahead();
  EXPECT_FALSE(terminal.byte_ready());
}

// A wait of a given length for a key: false when none came in it, true at
// once for a key typed before.
TEST(Terminal, ByteWithinWaitsOnlyAsLongAsAsked) {
  Pty pty;
  const KeyDefinitionTable keys = programmed_table();
  Terminal terminal(keys, true, pty.slave(), pty.slave(), true);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(terminal.byte_within(30));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(30));
  pty.type("a");
  EXPECT_TRUE(terminal.byte_within(1000));
  EXPECT_EQ(terminal.read_byte(), 'a');
  // Keys typed ahead are there at once, however many: no wait for more.
  pty.type("bc");
  EXPECT_EQ(terminal.read_byte(), 'b');
  // The limit of 500 ms is half the wait allowed, so a call that sat out its full time would be
  // noticed.
  const auto ahead = std::chrono::steady_clock::now();
  EXPECT_TRUE(terminal.byte_within(1000));
  EXPECT_LT(std::chrono::steady_clock::now() - ahead, std::chrono::milliseconds(500));
  EXPECT_EQ(terminal.read_byte(), 'c');
}

TEST(Terminal, OutputIsConvertedAndPrivateSequencesTranslated) {
  Pty pty;
  KeyDefinitionTable keys;
  Terminal terminal(keys, true, pty.slave(), pty.slave(), true);
  const std::string text = to_sjis("予選");
  // The first write ends after the lead byte of 予. In the private sequences h hides the cursor and
  // l shows it, the reverse of ?25h and ?25l, and >3l produces no output at all.
  terminal.write("\033[>5h\033[>3l" + text.substr(0, 1));
  terminal.write(text.substr(1) + "\033[>5l");
  terminal.flush();
  EXPECT_EQ(pty.screen_bytes(), "\033[?25l予選\033[?25h");
}

// A sequence or a character cut anywhere by the writes reaches the terminal
// whole; a byte that starts no character becomes U+FFFD, the characters
// around it stay.
TEST(Terminal, SequencesAndCharactersCutByTheWritesArriveWhole) {
  const std::string text = "\033[12;34H" + to_sjis("予") + "\033[>5h" + to_sjis("選") + "A";
  // The text has 18 bytes, so there are 19 cuts. Each gets a new Pty and Terminal, so nothing held
  // back by one cut can reach the next.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    Pty pty;
    KeyDefinitionTable keys;
    Terminal terminal(keys, true, pty.slave(), pty.slave(), true);
    terminal.write(text.substr(0, cut));
    terminal.write(text.substr(cut));
    terminal.flush();
    EXPECT_EQ(pty.screen_bytes(), "\033[12;34H予\033[?25l選A");
  }
  Pty pty;
  KeyDefinitionTable keys;
  Terminal terminal(keys, true, pty.slave(), pty.slave(), true);
  // Neither 0xFF nor 0xA0 starts a character, so each turns into the three bytes EF BF BD. The B
  // stands in its own literal because it is a hex digit and would join the escape.
  terminal.write("A\xFF" + to_sjis("予") + "\xA0" "B");
  terminal.flush();
  EXPECT_EQ(pty.screen_bytes(), "A\xEF\xBF\xBD" "予\xEF\xBF\xBD" "B");
}

TEST(Terminal, CharactersOfAmbiguousWidthKeepTheColumnsBehindThem) {
  Pty pty;
  KeyDefinitionTable keys;
  {
    Terminal terminal(keys, true, pty.slave(), pty.slave(), true);
    // ○ takes columns 5 and 6 on the emulated screen, but a UTF-8 terminal may draw it one column
    // wide. The cursor is therefore set to column 7 before 山, which is wide everywhere and needs
    // no such step before x.
    terminal.write("\033[3;5H" + to_sjis("○山") + "x");
    terminal.flush();
    EXPECT_EQ(pty.screen_bytes(), "\033[3;5H○\033[3;7H山x");
  }
  // Drains what the first Terminal wrote on closing, since the comparison below is exact.
  pty.screen_bytes();
  Terminal raw(keys, true, pty.slave(), pty.slave(), false);
  raw.write("\033[3;5H" + to_sjis("○") + "x");
  raw.flush();
  EXPECT_EQ(pty.screen_bytes(), "\033[3;5H" + to_sjis("○") + "x");
}

TEST(Terminal, FunctionKeyLineShowsTheTableLabels) {
  Pty pty;
  KeyDefinitionTable keys;
  Terminal terminal(keys, true, pty.slave(), pty.slave(), true);
  std::uint8_t f1[16] = {0xFE, 0, 0, 0, 0, 0, 0x1B, 'q', 0};
  // Two double-byte characters and a space make exactly the five label bytes at f1[1] to f1[5];
  // the code begins at f1[6].
  const std::string label = to_sjis("取消 ");
  std::copy(label.begin(), label.end(), f1 + 1);
  // The table changes after the Terminal was built and the new label must still appear, so the
  // Terminal has to see this very table and not an earlier copy.
  keys.write_definition(KEYDEF_F1, f1);
  terminal.write("\033[2J\033[>1l");
  terminal.flush();
  const std::string shown = pty.screen_bytes();
  EXPECT_NE(shown.find("\033[25;2H\033[7m取消 "), std::string::npos) << shown;
  terminal.write("\033[>1h");
  terminal.flush();
  EXPECT_NE(pty.screen_bytes().find("\033[25;1H\033[2K"), std::string::npos);
}

TEST(Terminal, TooSmallScreenIsToldAndRepaintedWhenLargeEnough) {
  Pty pty(60, 20);
  KeyDefinitionTable keys;
  Terminal terminal(keys, true, pty.slave(), pty.slave(), true);
  terminal.write("before the screen\n");  // line output is not held back
  terminal.flush();
  EXPECT_EQ(pty.screen_bytes(), "before the screen\r\n");
  // Unlike the plain line above, clearing and cursor addressing start a screen that needs 80x25,
  // so the message appears in its place and HELLO is kept for the repaint.
  terminal.write("\033[2J\033[5;3HHELLO");
  terminal.flush();
  const std::string small = pty.screen_bytes();
  EXPECT_NE(small.find("画面が小さすぎます"), std::string::npos) << small;
  EXPECT_NE(small.find("(60x20)"), std::string::npos);
  EXPECT_EQ(small.find("HELLO"), std::string::npos);
  pty.type("x");  // a key typed at the message is not taken
  EXPECT_FALSE(terminal.byte_ready());
  pty.resize(80, 25);
  // The pair is not the controlling terminal, so resizing it signals nobody here and the test
  // sends SIGWINCH itself. The new size must be set first, and the flush then repaints.
  kill(getpid(), SIGWINCH);
  terminal.flush();
  const std::string repainted = pty.screen_bytes();
  // The row is repainted from column 1, so HELLO at column 3 comes after two spaces.
  EXPECT_NE(repainted.find("\033[5;1H  HELLO"), std::string::npos) << repainted;
  EXPECT_FALSE(terminal.byte_ready());
}

TEST(Terminal, CrashSignalsRestoreTheTerminal) {
  for (int sig : {SIGSEGV, SIGABRT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    Pty pty;
    // The signal ends the process, so it is raised in a child; the parent keeps the slave open and
    // can still read its mode.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KeyDefinitionTable keys;
      Terminal terminal(keys, true, pty.slave(), pty.slave(), true);
      terminal.write("\033[>5h");
      terminal.flush();
      raise(sig);
      // Reached only if the signal did not end the child, and then WIFSIGNALED is false.
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);  // the signal still ends the program
    EXPECT_TRUE(pty.canonical());
    // The first sequence is the hidden cursor from the child's own write; the attribute reset and
    // the shown cursor after it come from the signal handling.
    EXPECT_NE(pty.screen_bytes().find("\033[?25l\033[0m\033[?25h"), std::string::npos);
  }
}

}  // namespace
}  // namespace pivex::platform
