#include <gtest/gtest.h>

#include <cstdio>

#include "platform/sjis_text.h"
#include "reports/report_drivers.h"
#include "reports/report_menu_handlers.h"
#include "report_fixture.h"
#include "store/class_selector.h"

namespace pivex {
namespace {

using testing::ReportHarness;

TEST(ConfirmedRanks, CountsPerClassOfTheStage) {
  ReportHarness h;
  h.build();
  // A class name is refused (the stage keywords are wanted), then PRE.
  h.t.keys("<c-k>m21<cr><c-k>pre<cr> ");
  ASSERT_EQ(handle_confirmed_ranks(h.ctx), 0);
  EXPECT_TRUE(h.t.io.all_keys_used());
  const testing::ScreenModel s = h.t.screen();
  EXPECT_EQ(s.text_utf8(2, 24, 28), "－ クラス別確定順位<予選> －");
  EXPECT_EQ(s.attribute(2, 24), 42);
  EXPECT_EQ(s.text_utf8(4, 3, 36), "クラス    出場 確定 欠席 失格 未帰還");
  EXPECT_EQ(s.text_utf8(4, 42, 36), "クラス    出場 確定 欠席 失格 未帰還");
  // M21: ten starters, four placed, one DNS, one DNQ, one still out.
  EXPECT_EQ(s.row_utf8(6), " M21        10   4    1    1    1");
  EXPECT_EQ(s.row_utf8(7), " W21        3    2    0    0    1");
  EXPECT_EQ(s.row_utf8(8), " M35        1    Fix  0    0    0");
  // M70 has no starters: never ranked, so not marked complete.
  EXPECT_EQ(s.row_utf8(10), " M70        0    0    0    0    0");
  EXPECT_EQ(s.text_utf8(21, 25, 21), "任意のキーで戻ります ");
  EXPECT_NE(h.t.output().find(platform::to_sjis("クラス名は PRE(予選)または FINAL(決勝)で")), std::string::npos);
}

TEST(ConfirmedRanks, ClassesFromTheSixteenthOnAreInTheSecondColumn) {
  ReportHarness h;
  std::vector<std::string> classes;
  for (int i = 1; i <= 32; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "@C%02d,*,1,1:00", i);
    classes.push_back(line);
  }
  ASSERT_EQ(h.fx->create(classes, {"1,A,あ,C01,10:00,20,X,Y"}), 0);
  h.bind();
  // Thirty classes a page; a key leads to the page with the rest.
  h.t.keys("  ");
  ASSERT_EQ(show_confirmed_ranks(h.ctx, SEL_PRE), 0);
  EXPECT_TRUE(h.t.io.all_keys_used());
  const testing::ScreenModel last = h.t.screen();
  EXPECT_EQ(last.text_utf8(6, 2, 3), "C31");
  EXPECT_EQ(last.text_utf8(7, 2, 3), "C32");
  EXPECT_EQ(last.text_utf8(8, 2, 3), "   ");
  EXPECT_EQ(last.text_utf8(6, 41, 3), "   ");

  ReportHarness first;
  ASSERT_EQ(first.fx->create(std::vector<std::string>(classes.begin(), classes.begin() + 17),
                             {"1,A,あ,C01,10:00,20,X,Y"}),
            0);
  first.bind();
  first.t.keys(" ");
  ASSERT_EQ(show_confirmed_ranks(first.ctx, SEL_PRE), 0);
  const testing::ScreenModel s = first.t.screen();
  EXPECT_EQ(s.text_utf8(6, 2, 32), "C01        1    0    0    0    1");
  EXPECT_EQ(s.text_utf8(20, 2, 3), "C15");
  EXPECT_EQ(s.text_utf8(6, 41, 32), "C16        0    0    0    0    0");
  EXPECT_EQ(s.text_utf8(7, 41, 3), "C17");
  EXPECT_EQ(s.text_utf8(8, 41, 3), "   ");
}

}  // namespace
}  // namespace pivex
