#include "menu/menu.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/sjis_text.h"
#include "support/console_double.h"
#include "support/event_fixture.h"
#include "support/screen_rig.h"

namespace pivex {
namespace {

// Handlers of a small test menu record which item ran; the third ends it.
std::vector<int>* g_calls = nullptr;
StatusCode first(Context&) { g_calls->push_back(1); return ST_OK; }
StatusCode second(Context&) { g_calls->push_back(2); return E_WRITE; }
StatusCode leave(Context&) { g_calls->push_back(3); return ST_END; }

class MenuDriverTest : public ::testing::Test, protected testing::ScreenRig {
 protected:
  void SetUp() override { g_calls = &calls; }
  void TearDown() override { g_calls = nullptr; }

  StatusCode run(const char* keys) {
    t.keys(keys);
    return run_menu(ctx, nullptr, table);
  }

  std::vector<int> calls;
  const std::array<MenuItem, 5> table{{
      {},
      {first, 10, 4, "one"},
      {second, 10, 6, "two"},
      {leave, 10, 8, "end"},
      {},
  }};
};

TEST_F(MenuDriverTest, MovementAndWrap) {
  struct Case {
    const char* keys;
    std::vector<int> calls;
  } cases[] = {
      {"<up><cr>", {3}},                       // ↑ on the first item wraps to the last
      {"<down><down><down><cr><up><cr>", {1, 3}},  // ↓ on the last wraps to the first
      {"<c-x><c-x><cr>", {3}},                 // Ctrl-X moves like ↓
      {"<c-e><c-e><cr><down><cr>", {2, 3}},    // Ctrl-E like ↑; highlight kept after a handler
      {"<cr><cr><down><down><cr>", {1, 1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    calls.clear();
    EXPECT_EQ(run(c.keys), ST_OK);
    EXPECT_EQ(calls, c.calls);
    EXPECT_TRUE(t.io.all_keys_used());
  }
}

TEST_F(MenuDriverTest, DrawsItemsAndHighlight) {
  t.keys("<down>");
  std::size_t current = 1;
  draw_menu_items(ctx, table);
  try {
    select_menu_item(ctx, table, current);
  } catch (const testing::KeyScriptExhausted&) {
  }
  const testing::ScreenModel s = t.screen();
  EXPECT_EQ(current, 2u);
  EXPECT_EQ(s.text(4, 10, 3), "one");
  EXPECT_EQ(s.attribute(4, 10), 0);
  EXPECT_EQ(s.text(6, 10, 3), "two");
  EXPECT_EQ(s.attribute(6, 10), ATTR_CYAN_FIELD);
  EXPECT_EQ(s.attribute(8, 10), 0);
}

TEST_F(MenuDriverTest, WrongKeyShowsMessageUntilNextKey) {
  t.keys("x");
  std::size_t current = 1;
  EXPECT_EQ(select_menu_item(ctx, table, current), 'x');
  t.console.show_error(E_KEY);
  EXPECT_EQ(t.screen().text_utf8(22, 27, 20), "そのキーは使えません");

  t.keys("<down><esc>");
  EXPECT_EQ(select_menu_item(ctx, table, current), 0x1B);
  EXPECT_EQ(current, 2u);
  EXPECT_EQ(t.screen().row_utf8(22), "");

  // In the driver: wrong keys leave the highlight where it is.
  calls.clear();
  EXPECT_EQ(run("x<esc><f1><cr><up><cr>"), ST_OK);
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

TEST_F(MenuDriverTest, CursorHiddenWhileWaitingShownForHandler) {
  EXPECT_EQ(run("<up><cr>"), ST_OK);
  const std::string& out = t.output();
  const auto hidden = out.find("\033[>5h");
  const auto shown = out.find("\033[>5l");
  ASSERT_NE(hidden, std::string::npos);
  ASSERT_NE(shown, std::string::npos);
  EXPECT_LT(hidden, shown);
  EXPECT_EQ(out.substr(0, 9), "\033[2J\033[>1h");
  EXPECT_TRUE(out.ends_with("\033[2J"));
}

struct Expected {
  int row;
  const char* label;
};

void expect_table(MenuTable table, int column, const std::vector<Expected>& items) {
  ASSERT_EQ(table.size(), items.size() + 2);
  EXPECT_EQ(table.front().handler, nullptr);
  EXPECT_EQ(table.back().handler, nullptr);
  EXPECT_EQ(table.back().label, nullptr);
  testing::ScreenRig rig;
  testing::TestConsole& t = rig.t;
  Context& ctx = rig.ctx;
  draw_menu_items(ctx, table);
  const testing::ScreenModel s = t.screen();
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i].label);
    const MenuItem& item = table[i + 1];
    EXPECT_NE(item.handler, nullptr);
    EXPECT_EQ(item.row, items[i].row);
    EXPECT_EQ(item.column, column);
    const int width = static_cast<int>(std::string(item.label).size());
    EXPECT_EQ(s.text_utf8(items[i].row, column, width), items[i].label);
  }
}

TEST(MenuTables, LabelsRowsAndColumns) {
  expect_table(main_menu_table(), 27,
               {{4, "データ入力"}, {6, "参加者データ出力"}, {7, "登録データ出力"}, {9, "欠席者一括入力"},
                {10, "決勝時刻計算"}, {11, "Ｃ．Ｃ．等印刷"}, {13, "クラスデータ入力"},
                {14, "参加者データ入力"}, {16, "　終了　"}});
  expect_table(participant_output_table(), 10,
               {{4, "クラス別確定順位一覧"}, {6, "参加者データ出力（クラス別）"},
                {7, "参加者データ出力（クラス別予選／決勝）"}, {8, "参加者データ出力（クラス別速報）"},
                {9, "参加者データ出力（ローマ字付き）"}, {10, "表彰対象の出力（クラス別）"},
                {11, "表彰対象の出力２（クラス別）"}, {13, "未帰還者のデータ出力（登録順）"},
                {15, "ゴール時刻の出力（クラス別）"}, {17, "　終了　"}});
  expect_table(registration_output_table(), 10,
               {{5, "クラスデータ出力（登録形式）"}, {6, "参加者データ出力（登録形式）"},
                {7, "参加者データ出力（全データ）"}, {9, "スタートリスト出力（予選）"},
                {10, "スタートリスト出力（決勝）"}, {17, "　終了　"}});
  expect_table(card_print_table(), 10,
               {{5, "決勝ＣＣ印刷（ソリンカード書式）"}, {6, "決勝ＣＣ印刷（Ａ４用紙）"},
                {7, "決勝ＣＣ印刷（８ｘ１０連続用紙）"}, {9, "予選ＣＣ印刷（ソリンカード書式）"},
                {10, "予選ＣＣ印刷（Ａ４用紙）"}, {11, "予選ＣＣ印刷（８ｘ１０連続用紙）"},
                {13, "速報用紙出力（時間無し印字）"}, {17, "　終了　"}});
}

TEST(MainMenu, QuitNeedsYes) {
  testing::ScreenRig rig;
  testing::TestConsole& t = rig.t;
  Context& ctx = rig.ctx;
  // 終了 answered no keeps the menu; answered yes ends it.
  t.keys("<up><cr>n<cr><cr>y<cr>");
  EXPECT_EQ(main_menu(ctx), ST_OK);
  EXPECT_TRUE(t.io.all_keys_used());
  const std::string question = "\033[20;15H" + platform::to_sjis("終了しますか  ");
  const std::string& out = t.output();
  const auto once = out.find(question);
  ASSERT_NE(once, std::string::npos);
  EXPECT_NE(out.find(question, once + 1), std::string::npos);
  // The screen is cleared after the handler: nothing of the menu is left.
  EXPECT_EQ(t.screen().row_utf8(16), "");
}

TEST(MainMenu, SubMenuLeaveQuestion) {
  testing::ScreenRig rig;
  testing::TestConsole& t = rig.t;
  Context& ctx = rig.ctx;
  // Into 参加者データ出力, 終了 there: no keeps the sub-menu, yes returns to
  // the main menu with its item still highlighted; then quit.
  t.keys("<down><cr><up><cr>n<cr><cr>y<cr>");
  try {
    main_menu(ctx);
  } catch (const testing::KeyScriptExhausted&) {
  }
  const testing::ScreenModel s = t.screen();
  EXPECT_EQ(s.attribute(6, 27), ATTR_CYAN_FIELD) << s.dump();
  EXPECT_EQ(s.attribute(4, 27), 0);
  EXPECT_EQ(s.row_utf8(2), "");  // back on the main menu, which has no title
  EXPECT_NE(t.output().find("\033[2;24H\033[42m" + platform::to_sjis("－　参加データ出力　－")), std::string::npos);
}

TEST(OutputMenus, EachReopensTheRunDataFileFirst) {
  struct Case {
    const char* name;
    StatusCode (*menu)(Context&);
  } cases[] = {
      {"participant", participant_output_menu},
      {"registration", registration_output_menu},
      {"cards", card_print_menu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScreenRig rig;
    std::unique_ptr<testing::EventFixture>& fx = rig.fx;
    testing::TestConsole& t = rig.t;
    Context& ctx = rig.ctx;
    ASSERT_EQ(fx->create({"&BASE_TIME=9", "@M21,*,1,2:00"}, {"101,山田 太郎,やまだ たろう,M21,9:30,25,東京OLC,東京"}), 0);
    rig.bind();
    // The reopen is seen through a refused open: its message is printed.
    fx->files.fail_open(13);
    fx->out.text.clear();
    t.keys("<up><cr>y<cr>");
    EXPECT_EQ(c.menu(ctx), ST_OK);
    EXPECT_NE(fx->out.text.find(platform::to_sjis("データファイルのオープンエラー")), std::string::npos);
    EXPECT_TRUE(t.io.all_keys_used());
  }
}

}  // namespace
}  // namespace pivex
