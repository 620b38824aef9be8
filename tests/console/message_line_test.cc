/*
 * Drives the console's message line on row 22, the yes/no questions and the key prompt through a
 * test console that records output bytes and feeds scripted keys. Some tests compare the raw
 * bytes, because the order of attribute, position, erase and bell matters. Others read a screen
 * model for text, attributes, cursor and bell count. Keys are queued before the call that waits
 * for them, and each case in a table builds its own test console so that no output or attribute
 * carries over.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/sjis_text.h"
#include "support/console_double.h"

namespace pivex {
namespace {

using platform::to_sjis;

// Counts overlapping matches too, since the search resumes one byte after the last hit rather than
// behind the needle: "aa" is found twice in "aaa".
std::size_t count(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

TEST(MessageLine, ShowErrorWritesTheExactSequence) {
  testing::TestConsole t;
  t.console.show_error(E_KEY);
  // The attribute is set before the erase, so the cleared cells take it as well. The cursor is
  // then positioned again before the heading is written, and the bell comes between heading and
  // message.
  const std::string expected = "\033[45m" "\033[22;13H" "\033[K" "\033[22;13H" + to_sjis("　エラー　：　") +
                               "\033[45m" "\a" + to_sjis("そのキーは使えません") + "\033[0m";
  EXPECT_EQ(t.output(), expected);
  EXPECT_EQ(t.io.flushed_size(), t.output().size());
  const auto s = t.screen();
  EXPECT_EQ(s.row_utf8(22), "            　エラー　：　そのキーは使えません");
  EXPECT_EQ(s.attribute(22, 13), 45);
  EXPECT_EQ(s.attribute(22, 80), 45);  // the erased rest of the row is in the message attribute
  EXPECT_EQ(s.bells(), 1);
}

TEST(MessageLine, PrinterWaitIsShownWithoutMovingTheCursorAndTheClockGoesOn) {
  testing::TestConsole t(true, {10, 0, 0});
  t.console.draw_clock();
  t.console.move_to(6, 24);
  t.console.set_attribute(31);
  t.console.hold_flushes_until_key();  // a screen being drawn: shown all the same
  t.console.show_printer_wait(true);
  EXPECT_EQ(t.io.flushed_size(), t.output().size());
  auto s = t.screen();
  EXPECT_EQ(s.row_utf8(22), "            　エラー　：　プリンタが印字可能でありません　ESCで中止");
  EXPECT_EQ(s.attribute(22, 13), 45);
  EXPECT_EQ(s.bells(), 1);
  EXPECT_EQ(s.cursor_row(), 6);
  EXPECT_EQ(s.cursor_column(), 24);
  EXPECT_EQ(s.current_attribute(), 31);

  // Later turns: no second bell, the clock moves once a second.
  const std::size_t before = t.output().size();
  t.console.show_printer_wait(true);
  EXPECT_EQ(t.output().size(), before + 6);  // only the cursor saved and restored
  // One second later the same call redraws the time at row 24, column 70, yet the cursor must be
  // back on row 6 and the bell count still 1.
  t.clock.set({10, 0, 1});
  t.console.show_printer_wait(true);
  s = t.screen();
  EXPECT_EQ(s.text(24, 70, 8), "10:00:01");
  EXPECT_EQ(s.bells(), 1);
  EXPECT_EQ(s.cursor_row(), 6);

  // Ending the wait empties row 22 and gives back the cursor position and attribute 31 of the
  // interrupted drawing, so the caller can go on writing as if nothing had happened.
  t.console.show_printer_wait(false);
  s = t.screen();
  EXPECT_EQ(s.row_utf8(22), "");
  EXPECT_EQ(s.cursor_row(), 6);
  EXPECT_EQ(s.cursor_column(), 24);
  EXPECT_EQ(s.current_attribute(), 31);
  // Over: a second end changes nothing.
  const std::size_t after = t.output().size();
  t.console.show_printer_wait(false);
  EXPECT_EQ(t.output().size(), after);
}

TEST(MessageLine, PrinterWaitDrawsNoClockOnAScreenWithoutOne) {
  testing::TestConsole t(true, {10, 0, 0});
  // The clock is drawn first so that the console has one to forget: after clear_screen the wait
  // message must not bring it back on rows 23 and 24.
  t.console.draw_clock();
  t.console.clear_screen();  // a new screen without the status panel
  t.console.show_printer_wait(true);
  const auto s = t.screen();
  EXPECT_EQ(s.row_utf8(24), "");
  EXPECT_EQ(s.row_utf8(23), "");
  // The heading starts at column 13 and has 7 double-width characters, 14 columns, so the message
  // itself begins at 27; its 15 characters fill 30 columns.
  EXPECT_EQ(s.text_utf8(22, 27, 30), "プリンタが印字可能でありません");
}

TEST(MessageLine, MessagesOfCodes) {
  struct Row { StatusCode code; const char* argument; std::string text; };
  const Row rows[] = {
      {ST_END, "", to_sjis("内部エラー　　") + " : 1004"},
      {0xABCD, "", to_sjis("内部エラー　　") + " : ABCD"},
      {E_NO_FILE_NAME, "", to_sjis("ファイル名の指定がありません")},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    testing::TestConsole t;
    t.console.show_message(r.code, r.argument);
    // Unlike show_error, show_message neither positions nor erases; it writes at the current
    // cursor. A code without a text of its own gets the internal error text followed by its value
    // in hex.
    EXPECT_EQ(t.output(), "\033[45m\a" + r.text + "\033[0m");
  }
}

TEST(MessageLine, ClearAndWaits) {
  testing::TestConsole t;
  t.console.clear_message_line();
  EXPECT_EQ(t.output(), "\033[22;13H\033[K");
  EXPECT_EQ(t.io.flushed_size(), 0u);  // not flushed
  t.keys("x");
  t.io.type_ahead("y");
  // The result is x although y was typed ahead, so a key struck before the message appeared does
  // not dismiss it.
  EXPECT_EQ(t.console.show_error_wait(E_KEY), 'x');  // a fresh key
  t.keys("<f2>");
  EXPECT_EQ(t.console.show_message_wait(E_KEY), KEY_F2);
}

// One scripted dialogue: answer is the initial value passed by reference, answer_after what it
// must hold on return, and bells the total rung on the way.
struct AskCase {
  const char* name;
  int answer;
  const char* keys;
  KeyCode returned;
  int answer_after;
  int bells;
};

// Only CR with a valid letter stores the answer. With "x<cr>n<cr>" the first CR does not return,
// the bell rings once, and the second CR stores 0. With "y<esc>" the typed y is dropped and the
// answer stays 0.
TEST(YesNo, AskYesNo) {
  const AskCase cases[] = {
      {"x is shown but not an answer", 1, "x<cr>n<cr>", KEY_CR, 0, 1},
      {"initial yes confirmed", 1, "<cr>", KEY_CR, 1, 0},
      {"lower-case y", 0, "y<cr>", KEY_CR, 1, 0},
      {"F3 returns at once", 1, "<f3>", KEY_F3, 1, 0},
      {"ESC returns", 0, "y<esc>", KEY_ESC, 0, 0},
      {"HELP and HOME return", 0, "<help>", KEY_HELP, 0, 0},
      {"HOME returns", 0, "<home>", KEY_HOME_CLR, 0, 0},
      {"DEL blanks the letter", 1, "<del><cr>y<cr>", KEY_CR, 1, 1},
      {"other keys ring", 0, "<down><bad><cr>", KEY_CR, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestConsole t;
    t.console.move_to(20, 10);
    t.keys(c.keys);
    int answer = c.answer;
    EXPECT_EQ(t.console.ask_yes_no(answer), c.returned);
    EXPECT_EQ(answer, c.answer_after);
    EXPECT_EQ(t.screen().bells(), c.bells);
    EXPECT_TRUE(t.io.all_keys_used());
  }
}

TEST(YesNo, ShownLetterRestsUnderTheCursor) {
  testing::TestConsole t;
  t.console.move_to(20, 10);
  t.keys("q<cr><esc>");
  int answer = 1;
  t.console.ask_yes_no(answer);
  const auto s = t.screen();
  EXPECT_EQ(s.text_utf8(20, 10, 12), "(Yes／No)　q");
  // The question text takes 11 columns from column 10, so the letter stands at 21 and the cursor
  // is set back onto it instead of resting at 22.
  EXPECT_EQ(s.cursor_column(), 21);
}

// The three questions share the dialogue but map its end differently. ESC gives ST_CANCEL from
// confirm_at, counts as no in confirm_return, and makes confirm_quit ask again. A bare CR takes
// the initial answer, which for confirm_at is its second argument.
TEST(YesNo, ConfirmQuestions) {
  struct Row {
    const char* name;
    StatusCode (*ask)(Console&);
    const char* keys;
    StatusCode result;
  };
  const Row rows[] = {
      {"confirm_at ESC cancels whatever is shown", [](Console& c) { return c.confirm_at({5, 19, "Q? "}, 1); },
       "y<esc>", ST_CANCEL},
      {"confirm_at yes", [](Console& c) { return c.confirm_at({5, 19, "Q? "}, 0); }, "y<cr>", ST_YES},
      {"confirm_at asks again after F1", [](Console& c) { return c.confirm_at({5, 19, "Q? "}, 1); },
       "<f1><cr>", ST_YES},
      {"confirm_at no", [](Console& c) { return c.confirm_at({5, 19, "Q? "}, 1); }, "n<cr>", ST_NO},
      {"confirm_return yes", [](Console& c) { return c.confirm_return(); }, "y<cr>", ST_END},
      {"confirm_return default no", [](Console& c) { return c.confirm_return(); }, "<cr>", ST_OK},
      {"confirm_return ESC", [](Console& c) { return c.confirm_return(); }, "y<esc>", ST_OK},
      {"confirm_quit ignores ESC", [](Console& c) { return c.confirm_quit(); }, "<esc>y<cr>", ST_END},
      {"confirm_quit no", [](Console& c) { return c.confirm_quit(); }, "<cr>", ST_OK},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    testing::TestConsole t;
    t.keys(r.keys);
    EXPECT_EQ(r.ask(t.console), r.result);
    EXPECT_TRUE(t.io.all_keys_used());
  }
}

TEST(YesNo, ConfirmAtErasesItsRowAndClearsTheMessageLine) {
  testing::TestConsole t;
  // Puts text on row 22 first, so that the empty row checked below shows the question cleared it.
  t.console.show_error(E_KEY);
  t.keys("<cr>");
  t.console.confirm_at({10, 20, to_sjis("戻りますか  ")}, 1);
  const auto s = t.screen();
  EXPECT_EQ(s.row_utf8(20), "");
  EXPECT_EQ(s.row_utf8(22), "");
}

TEST(YesNo, QuitQuestionIsDrawnAgainAfterEsc) {
  testing::TestConsole t;
  t.keys("<esc><esc>y<cr>");
  EXPECT_EQ(t.console.confirm_quit(), ST_END);
  // Drawn once at the start and once more after each of the two ESC keys, which makes three.
  EXPECT_EQ(count(t.output(), "\033[20;15H" + to_sjis("終了しますか  ")), 3u);
  EXPECT_EQ(t.screen().text_utf8(20, 15, 14), "終了しますか  ");  // not erased
}

TEST(YesNo, LeaveQuestionPosition) {
  testing::TestConsole t;
  t.keys("<cr>");
  t.console.confirm_return();
  EXPECT_NE(t.output().find("\033[20;10H" + to_sjis("戻りますか  ") + to_sjis("(Yes／No)　") + "N\b"),
            std::string::npos);
}

TEST(Prompt, ConfirmKeyPromptIsShownThenErased) {
  testing::TestConsole t;
  t.keys("<esc>");
  t.io.type_ahead("x");
  const std::string prompt = to_sjis(" 確認　（確認=[CR]  取消=[ESC]）　");
  // In Shift-JIS these characters take as many bytes as columns, so the 34 bytes are also the
  // number of blanks that erase the prompt and of columns the cursor goes back.
  ASSERT_EQ(prompt.size(), 34u);
  EXPECT_EQ(t.console.prompt_confirm_key(), KEY_ESC);
  EXPECT_EQ(t.output(), "\033[20;10H" + prompt + "\033[20;10H\033[0m" + std::string(34, ' ') + "\033[34D");
  EXPECT_EQ(t.screen().row_utf8(20), "");
}

}  // namespace
}  // namespace pivex
