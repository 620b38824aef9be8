// The terminal edge of the console: bytes of a text (names, file lines,
// paths, system texts) never drive the terminal, whichever screen draws them;
// the program's own sequences pass unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/console.h"
#include "platform/sjis_text.h"
#include "support/console_double.h"

namespace pivex {
namespace {

// A name as a damaged or foreign run data file may hold it: it would
// retitle the window, clear the screen, ring the bell and delete a byte.
const std::string kHostile = "A\033]0;X\aB\033[2J\x7F" "C\r\n";
const std::string kShown = "A.]0;X.B.[2J.C..";

TEST(TerminalEdge, EveryTextWriterShowsControlBytesAsDots) {
  const struct {
    const char* what;
    std::function<void(Console&)> draw;
    std::string bytes;
  } rows[] = {
      {"write", [](Console& c) { c.write(kHostile); }, kShown},
      {"label", [](Console& c) { c.draw_label({5, 3, kHostile, 36}); }, "\033[3;5H\033[36m" + kShown + "\033[0m"},
      {"plain label", [](Console& c) { c.draw_plain_label({5, 3, kHostile}); }, "\033[3;5H" + kShown},
      {"text field", [](Console& c) { c.show_text_field(3, 5, kHostile, 16); }, "\033[3;5H" + kShown},
      {"message argument",
       [](Console& c) { c.show_message(E_NO_CLASS_FILE, kHostile); },
       "\033[45m\a" + platform::to_sjis("クラスデータファイルが有りません ") + kShown + "\n\033[0m"},
      {"own sequences", [](Console& c) { c.write_control("\033[>5h\b\033[2K"); }, "\033[>5h\b\033[2K"},
      {"Shift-JIS text stays whole", [](Console& c) { c.write(platform::to_sjis("山田　太郎")); },
       platform::to_sjis("山田　太郎")},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    testing::TestConsole t;
    r.draw(t.console);
    EXPECT_EQ(t.output(), r.bytes);
  }
}

// What the operator sees: the screen drawn before stays, the window title
// is not touched, the hostile text shows as dots where it was drawn.
TEST(TerminalEdge, AHostileNameNeitherClearsNorRetitles) {
  testing::TestConsole t;
  t.console.move_to(1, 1);
  t.console.write("HEADER");
  t.console.show_text_field(6, 10, kHostile, 20);
  const auto s = t.screen();
  EXPECT_EQ(s.text(1, 1, 6), "HEADER");
  EXPECT_EQ(s.text(6, 10, static_cast<int>(kShown.size())), kShown);
  EXPECT_EQ(t.output().find("\033]"), std::string::npos);
  EXPECT_EQ(t.output().find("\033[2J"), std::string::npos);
  EXPECT_EQ(t.output().find('\a'), std::string::npos);
}

// The field editor shows a loaded text as dots and keeps its bytes: the
// cursor stays in step with the columns.
TEST(TerminalEdge, FieldEditorShowsControlBytesAsDots) {
  testing::TestConsole t;
  char buffer[21] = "N\033[2JM";
  t.keys("<right><right>z<cr>");
  t.console.move_to(4, 10);
  EXPECT_EQ(t.console.edit_field(buffer, 20), KEY_CR);
  EXPECT_EQ(t.output().find("\033[2J"), std::string::npos);
  EXPECT_EQ(t.screen().text(4, 10, 6), "N.z2JM");
  EXPECT_EQ(std::string(buffer), "N\033z2JM");
}

}  // namespace
}  // namespace pivex
