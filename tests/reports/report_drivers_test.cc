#include "reports/report_drivers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/key_codes.h"
#include "platform/sjis_text.h"
#include "reports/report_menu_handlers.h"
#include "reports/report_prompts.h"
#include "report_fixture.h"

namespace pivex {
namespace {

using testing::ReportHarness;

struct DriverTest : ::testing::Test {
  DriverTest() { h.build(); }
  bool wrote(const char* name) const { return h.fx->files.exists(name); }
  std::string row(int r) const { return h.t.screen().row_utf8(r); }
  ReportHarness h;
};

TEST_F(DriverTest, PromptsEndWithoutOutput) {
  struct Case {
    const char* what;
    StatusCode (*handler)(Context&);
    const char* keys;
    StatusCode result;
    const char* message;  // on the message line, or ""
  };
  const Case cases[] = {
      {"ESC at the class prompt", handle_flash_list, "<esc>", 0x1B, ""},
      {"ESC at the output prompt", handle_flash_list, "<cr><esc>", 0x1B, ""},
      {"No at the confirmation", handle_flash_list, "<cr><c-k>OUT.TXT<cr>n<cr>", 0, ""},
      {"no such class", handle_flash_list, "<c-k>x9<cr> ", E_NO_SUCH_CLASS, "指定のクラスがありません"},
      {"final class for the preliminary start list", handle_pre_start_list, "<c-k>f1<cr> ", E_BAD_CLASS,
       "クラスの指定が正しくありません"},
      {"keyword of the other stage", handle_final_start_list, "<c-k>pre<cr> ", E_BAD_CLASS,
       "クラスの指定が正しくありません"},
      {"ESC at the single report's output prompt", handle_not_returned, "<esc>", 0x1B, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReportHarness t;
    t.build();
    t.t.keys(c.keys);
    EXPECT_EQ(c.handler(t.ctx), c.result);
    EXPECT_EQ(t.prompts.last_prompt_status, c.result);
    EXPECT_FALSE(t.fx->files.exists("OUT.TXT"));
    EXPECT_FALSE(t.fx->files.exists("LIST.TXT"));
    EXPECT_TRUE(t.t.io.all_keys_used());
    if (*c.message != '\0') {
      EXPECT_NE(t.t.output().find(platform::to_sjis(c.message)), std::string::npos);
    }
  }
}

TEST_F(DriverTest, LowerCaseAllSelectsEveryClassAndIsOfferedAgainAsAll) {
  h.t.keys("<c-k>all<cr><c-k>A.TXT<cr><cr>");
  ASSERT_EQ(handle_flash_list(h.ctx), 0);
  EXPECT_STREQ(h.prompts.class_selector.data(), "*");
  // The next report shows ALL at the class prompt and the last output name.
  h.t.clear_output();
  h.t.keys("<esc>");
  handle_flash_list(h.ctx);
  EXPECT_EQ(h.t.screen().text_utf8(12, 50, 15), "出力クラス  ALL");
  h.t.keys("<down><esc>");
  handle_flash_list(h.ctx);
  EXPECT_EQ(h.t.screen().text_utf8(14, 46, 21), "出力先(File名): A.TXT");
  EXPECT_EQ(h.t.screen().text_utf8(15, 48, 22), "印刷:LPT,PRN  表示:CRT");
  EXPECT_EQ(h.t.screen().attribute(15, 48), 36);
}

TEST_F(DriverTest, DownArrowAcceptsThePromptsLikeEnter) {
  h.t.keys("<c-k>F2<down><c-k>D.TXT<down><cr>");
  ASSERT_EQ(handle_flash_list(h.ctx), 0);
  EXPECT_TRUE(wrote("D.TXT"));
  EXPECT_NE(h.fx->files.contents("D.TXT").find(platform::to_sjis("佐藤 恭子")), std::string::npos);
  EXPECT_EQ(h.t.screen().text_utf8(20, 10, 22), "ファイルへ出力します  ");
}

TEST_F(DriverTest, FinishTimeListRefusesAllThenTakesPre) {
  h.t.keys("<c-k>all<cr><c-k>pre<cr><c-k>F.TXT<cr><cr>");
  ASSERT_EQ(handle_finish_times(h.ctx), 0);
  EXPECT_NE(h.t.output().find(platform::to_sjis("クラス名は PRE(予選)または FINAL(決勝)で")), std::string::npos);
  const std::string list = h.fx->files.contents("F.TXT");
  EXPECT_EQ(list.rfind(platform::to_sjis("   ゴール時刻一覧\r\n\r\n予選クラス\r\n#00101,"), 0), 0u);
  EXPECT_TRUE(h.t.io.all_keys_used());
}

TEST_F(DriverTest, EntryExportOfOneClassTakesItsEntriesInSlotOrder) {
  h.t.keys("<c-k>f1<cr><c-k>X.TXT<cr><cr>");
  ASSERT_EQ(handle_entry_export(h.ctx), 0);
  const std::string text = h.fx->files.contents("X.TXT");
  // F1 is a final class: its entries are those whose final class is F1.
  EXPECT_EQ(text.substr(0, 6), "#0101,");
  EXPECT_NE(text.find("\r\n#0102,"), std::string::npos);
  EXPECT_NE(text.find("\r\n#0201,"), std::string::npos);
  EXPECT_NE(text.find("\r\n#0202,"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

TEST_F(DriverTest, CardJobGoesToThePrinterWithoutAnOutputPrompt) {
  h.t.keys("<c-k>f2<cr>n<cr>");
  ASSERT_EQ(handle_final_cards_card_form(h.ctx), 0);
  EXPECT_TRUE(h.port.bytes.empty());
  h.t.keys("<c-k>f2<cr><cr>");
  ASSERT_EQ(handle_final_cards_card_form(h.ctx), 0);
  EXPECT_EQ(h.t.screen().text_utf8(20, 10, 18), "印刷を行ないます  ");
  EXPECT_FALSE(h.port.bytes.empty());
  EXPECT_TRUE(h.t.io.all_keys_used());
}

TEST_F(DriverTest, ParticipantListOnTheScreen) {
  // F2 has one entry: title row, three header rows, one line, then the pause.
  h.t.keys("<c-k>f2<cr><c-k>crt<cr><cr> ");
  ASSERT_EQ(handle_participant_list(h.ctx), 0);
  const testing::ScreenModel s = h.t.screen();
  EXPECT_EQ(s.row_utf8(2), "Ｆ２                  13:06:00現在 ［全員確定］");
  EXPECT_EQ(s.row_utf8(3), "  規定時間は 1:30:00");
  EXPECT_EQ(s.row_utf8(4), " １  佐藤 恭子         さとう　きょうこ    28 大阪OLC           [103   ]");
  EXPECT_EQ(s.row_utf8(5), "       0:30:00  G13:00:00  S12:30:00");
  EXPECT_EQ(s.text_utf8(25, 1, 13), " Hit any key ");
  EXPECT_STREQ(h.prompts.output_name.data(), "CRT");
  EXPECT_TRUE(h.t.io.all_keys_used());
}

}  // namespace
}  // namespace pivex
