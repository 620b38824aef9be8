/*
 * Checks the bytes and the resulting screen for labels, title, field captions, blanked fields, the
 * status panel on rows 23 and 24, and console start and finish. Byte comparisons pin the order of
 * sequences and the attribute left in force; the screen model shows where text lands and in which
 * attribute. Panel tests fill an Event and pass it to the draw call, while the clock test sets a
 * fixed clock instead.
 */
#include <gtest/gtest.h>

#include <array>

#include "console/console.h"
#include "platform/sjis_text.h"
#include "store/event.h"
#include "support/console_double.h"

namespace pivex {
namespace {

using platform::to_sjis;

TEST(ScreenOutput, LabelsWriteTheirSequences) {
  testing::TestConsole t;
  const std::string text = to_sjis("予選");
  // The label gives column before row, while the terminal sequence wants row before column, so
  // {38, 23} becomes 23;38. draw_label resets the attribute afterwards; draw_plain_label leaves it
  // alone.
  t.console.draw_label({38, 23, text, 36});
  EXPECT_EQ(t.output(), "\033[23;38H\033[36m" + text + "\033[0m");
  t.clear_output();
  t.console.set_attribute(45);
  t.console.draw_plain_label({13, 22, text});
  EXPECT_EQ(t.output(), "\033[45m\033[22;13H" + text);
  const auto s = t.screen();
  EXPECT_EQ(s.text_utf8(22, 13, 4), "予選");
  EXPECT_EQ(s.attribute(22, 14), 45);  // the current attribute stays in force
}

// Until set_title is called, a built-in title is drawn.
TEST(ScreenOutput, TitleLine) {
  testing::TestConsole t;
  t.console.draw_title_line();
  EXPECT_EQ(t.output(), "\033[1;4H\033[46m" + to_sjis("Ｐｉｖｅｘ") + "\033[0m");
  t.clear_output();
  t.console.set_title(to_sjis("第１回大会"));
  t.console.draw_title_line();
  EXPECT_EQ(t.screen().text_utf8(1, 4, 10), "第１回大会");
  EXPECT_EQ(t.screen().attribute(1, 4), 46);
}

TEST(ScreenOutput, FieldCaptionsSkipTheFirstRowAndStopAtIdZero) {
  testing::TestConsole t;
  const std::string name = to_sjis("氏名"), club = to_sjis("所属"), after = to_sjis("後");
  // The first row has id 0 as well and must be skipped, or it would end the table before any
  // caption. The second id 0 ends it, so the row with id 3 is not drawn.
  const std::array<FieldDescriptor, 5> table = {{
      {0, 0, 0, {}, 0, 0, 0},
      {1, 5, 6, name, 20, 12, 6},
      {2, 5, 8, club, 20, 12, 8},
      {0, 0, 0, {}, 0, 0, 0},
      {3, 5, 10, after, 4, 12, 10},
  }};
  t.console.draw_field_captions(table);
  EXPECT_EQ(t.output(), "\033[0m\033[6;5H" + name + "\033[8;5H" + club);
}

// Widths above 80 are ignored altogether. A width of 0 must send no cursor movement, because
// terminals take a count of 0 as 1 and the cursor would slip from column 9 to 8.
TEST(ScreenOutput, BlankField) {
  testing::TestConsole t;
  t.console.blank_field(81);
  EXPECT_EQ(t.output(), "");
  t.console.blank_field(5);
  EXPECT_EQ(t.output(), "\033[0m     \033[5D");
  t.console.write_control("\033[7;9H");
  t.console.blank_field(0);  // nothing to blank: the cursor stays
  EXPECT_EQ(t.screen().cursor_column(), 9);
  EXPECT_EQ(t.io.flushed_size(), t.output().size());
  t.clear_output();
  t.console.blank_at(3, 4, 81);
  EXPECT_EQ(t.output(), "");
  t.console.blank_at(3, 4, 2);
  EXPECT_EQ(t.output(), "\033[3;4H\033[0m  \033[2D");
}

TEST(ScreenOutput, TextAndNumberFields) {
  struct Row {
    const char* name;
    void (*draw)(Console&);
    const char* bytes;
  };
  // Width is a minimum, not a limit: longer numbers and texts are written whole. Numbers are
  // padded in the current attribute and leave the cursor behind the blanks; texts are padded after
  // an attribute reset and the cursor returns to the end of the text.
  const Row rows[] = {
      {"number -5 in 4", [](Console& c) { c.show_number_field(2, 3, -5, 4); }, "\033[2;3H-5  "},
      {"number longer than the width", [](Console& c) { c.show_number_field(2, 3, 12345, 3); }, "\033[2;3H12345"},
      {"number width is at most 21", [](Console& c) { c.show_number_field(2, 3, 1, 30); },
       "\033[2;3H1                    "},
      {"text longer than the width is whole", [](Console& c) { c.show_text_field(2, 3, "0123456789", 6); },
       "\033[2;3H0123456789"},
      {"short text blanks the rest", [](Console& c) { c.show_text_field(2, 3, "ab", 5); },
       "\033[2;3Hab\033[0m   \033[3D"},
      {"exact text needs no blanks", [](Console& c) { c.show_text_field(2, 3, "abc", 3); }, "\033[2;3Habc"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    testing::TestConsole t;
    r.draw(t.console);
    EXPECT_EQ(t.output(), r.bytes);
  }
  testing::TestConsole t;
  t.console.show_text_field(2, 3, "ab", 5);
  EXPECT_EQ(t.screen().cursor_column(), 5);  // just behind the text
}

// Index 0 of each pair goes to the 予選 block of the panel and index 1 to the 決勝 block. 1198
// exercises a four-digit count.
Event event_with_counts() {
  Event e;
  e.class_area.header.base_hour = 9;
  e.counters.remaining = {7, 0};
  e.counters.starters = {120, 45};
  e.counters.absent = {3, 1198};
  return e;
}

TEST(StatusPanel, LastEntry) {
  testing::TestConsole t;
  Event e;
  // Fills row 23 beforehand to prove that an event without a last entry changes only row 24 and
  // leaves the heading row as it was.
  t.console.write_control("\033[23;1H" + std::string(80, 'x'));
  t.console.draw_last_entry(e);
  auto s = t.screen();
  EXPECT_EQ(s.text_utf8(24, 9, 8), "入力無し");
  EXPECT_EQ(s.attribute(24, 9), 32);
  EXPECT_EQ(s.row(23), std::string(80, 'x'));
  e.counters.last_entry_number = 1198;
  t.console.draw_last_entry(e);
  s = t.screen();
  EXPECT_EQ(s.text_utf8(23, 7, 12), "処理エントリ");
  EXPECT_EQ(s.attribute(23, 7), 32);
  EXPECT_EQ(s.text(24, 9, 7), "No.1198");
}

// Dashes stand in for the time until a latest finish is set; that value is in seconds after the
// base hour.
TEST(StatusPanel, ProcessedTime) {
  testing::TestConsole t;
  Event e = event_with_counts();
  t.console.draw_processed_time(e);
  auto s = t.screen();
  EXPECT_EQ(s.text_utf8(23, 26, 6), "処理済");
  EXPECT_EQ(s.attribute(23, 26), 32);
  EXPECT_EQ(s.text(24, 25, 8), "--:--:--");
  EXPECT_EQ(s.attribute(24, 25), 42);
  e.counters.latest_finish = 3725;  // 1:02:05 after the base hour 9
  t.console.draw_processed_time(e);
  EXPECT_EQ(t.screen().text(24, 25, 8), "10:02:05");
}

TEST(StatusPanel, StageCountsInTheirOrderAndColumns) {
  testing::TestConsole t;
  // The count is right-aligned in four columns with a blank behind it. The first block covers
  // columns 35 to 41 and the slash follows at 42. The second covers 52 to 58, so its slash at 58
  // overwrites that blank and has to be written later.
  t.console.draw_stage_counts(event_with_counts());
  const std::string expected = "\033[23;38H\033[36m" + to_sjis("予選") + "\033[0m" + "\033[24;35H\033[46m" +
                               to_sjis("残") + "   7 \033[0m" + "\033[24;42H/120(3)" + "\033[23;55H\033[36m" +
                               to_sjis("決勝") + "\033[0m" + "\033[24;52H\033[46m" + to_sjis("残") +
                               "   0 \033[0m" + "\033[24;58H/45(1198)";
  EXPECT_EQ(t.output(), expected);
  const auto s = t.screen();
  EXPECT_EQ(s.text_utf8(24, 35, 7), "残   7 ");
  EXPECT_EQ(s.attribute(24, 35), 46);
  EXPECT_EQ(s.text(24, 42, 7), "/120(3)");
}

TEST(StatusPanel, Clock) {
  testing::TestConsole t(true, {9, 5, 3});
  EXPECT_EQ(t.console.current_time_text(), "09:05:03");
  t.clock.set({23, 59, 0});
  t.console.draw_clock();
  const auto s = t.screen();
  EXPECT_EQ(s.text_utf8(23, 70, 8), "現在時刻");
  EXPECT_EQ(s.text(24, 70, 8), "23:59:00");
  EXPECT_EQ(s.attribute(24, 70), 36);
}

TEST(ConsoleSetUp, StartAndFinish) {
  for (bool pc98 : {true, false}) {
    SCOPED_TRACE(pc98 ? "PC-98" : "AT");
    platform::KeyDefinitionTable table;
    platform::FixedClock clock;
    testing::ConsoleDouble io(table, pc98);
    Console console(io, table, clock, pc98);
    // Taken before the start so that the finish can be checked to restore the very same key
    // definitions.
    const auto factory = table.bytes();
    console.console_start();
    EXPECT_EQ(io.output(), "\033[>1h\033[>5h\033[>3l\033[0m\033[2J");
    EXPECT_EQ(io.flushed_size(), io.output().size());
    EXPECT_EQ(table.bytes() != factory, pc98);  // keys programmed on a PC-98 only
    const auto s = testing::ScreenModel(io.output());
    EXPECT_FALSE(s.cursor_visible());
    EXPECT_FALSE(s.function_key_line_shown());
    io.clear_output();
    console.console_finish();
    // The screen is cleared first, then the two modes set at the start are reset in reverse order.
    EXPECT_EQ(io.output(), "\033[>3l\033[0m\033[2J\033[>5l\033[>1l");
    EXPECT_EQ(table.bytes(), factory);
  }
}

}  // namespace
}  // namespace pivex
