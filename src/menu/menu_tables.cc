// The four menu tables and the menus that run them.
#include <array>
#include <string>

#include "console/console.h"
#include "editors/class_editor.h"
#include "editors/participant_editor.h"
#include "finish/absentee_screen.h"
#include "finish/data_entry_screen.h"
#include "finish/final_time_screen.h"
#include "reports/report_menu_handlers.h"
#include "store/run_data_file.h"
#include "menu/menu.h"
#include "platform/sjis_text.h"

namespace pivex {
namespace {

// An item as written in the source: the label in UTF-8.
struct ItemSpec {
  MenuHandler handler;
  std::int16_t column;
  std::int16_t row;
  const char* label_utf8;
};

// A menu table built once: the Shift-JIS labels and the rows that point at
// them, with the zero rows before and after.
template <std::size_t N>
class BuiltTable {
 public:
  explicit BuiltTable(const std::array<ItemSpec, N>& specs) {
    for (std::size_t i = 0; i < N; ++i) {
      labels_[i] = platform::to_sjis(specs[i].label_utf8);
      items_[i + 1] = MenuItem{specs[i].handler, specs[i].column, specs[i].row, labels_[i].c_str()};
    }
  }
  MenuTable table() const { return items_; }

 private:
  std::array<std::string, N> labels_;
  std::array<MenuItem, N + 2> items_{};
};

StatusCode quit_item(Context& ctx) { return ctx.console->confirm_quit(); }
StatusCode return_item(Context& ctx) { return ctx.console->confirm_return(); }

const ScreenLabel& output_title() {
  static const std::string text = platform::to_sjis("－　参加データ出力　－");
  static const ScreenLabel label{24, 2, text, ATTR_GREEN_FIELD};
  return label;
}

const ScreenLabel& card_title() {
  static const std::string text = platform::to_sjis("－　ＣＣ等印字出力　－");
  static const ScreenLabel label{24, 2, text, ATTR_GREEN_FIELD};
  return label;
}

// Closes and opens the run data file again before the outputs read it, so
// that everything written so far is committed. Its result is not examined:
// a failed reopen has shown its message, and later reads report their own
// errors.
void reopen(Context& ctx) {
  if (ctx.run_data != nullptr) (void)ctx.run_data->reopen_run_data();
}

}  // namespace

MenuTable main_menu_table() {
  static const BuiltTable<9> table(std::array<ItemSpec, 9>{{
      {data_entry_screen, 27, 4, "データ入力"},
      {participant_output_menu, 27, 6, "参加者データ出力"},
      {registration_output_menu, 27, 7, "登録データ出力"},
      {absentee_screen, 27, 9, "欠席者一括入力"},
      {final_time_screen, 27, 10, "決勝時刻計算"},
      {card_print_menu, 27, 11, "Ｃ．Ｃ．等印刷"},
      {class_editor, 27, 13, "クラスデータ入力"},
      {participant_editor, 27, 14, "参加者データ入力"},
      {quit_item, 27, 16, "　終了　"},
  }});
  return table.table();
}

MenuTable participant_output_table() {
  static const BuiltTable<10> table(std::array<ItemSpec, 10>{{
      {handle_confirmed_ranks, 10, 4, "クラス別確定順位一覧"},
      {handle_participant_list, 10, 6, "参加者データ出力（クラス別）"},
      {handle_two_stage_list, 10, 7, "参加者データ出力（クラス別予選／決勝）"},
      {handle_flash_list, 10, 8, "参加者データ出力（クラス別速報）"},
      {handle_romaji_list, 10, 9, "参加者データ出力（ローマ字付き）"},
      {handle_award_list, 10, 10, "表彰対象の出力（クラス別）"},
      {handle_award_list2, 10, 11, "表彰対象の出力２（クラス別）"},
      {handle_not_returned, 10, 13, "未帰還者のデータ出力（登録順）"},
      {handle_finish_times, 10, 15, "ゴール時刻の出力（クラス別）"},
      {return_item, 10, 17, "　終了　"},
  }});
  return table.table();
}

MenuTable registration_output_table() {
  static const BuiltTable<6> table(std::array<ItemSpec, 6>{{
      {handle_class_export, 10, 5, "クラスデータ出力（登録形式）"},
      {handle_entry_export, 10, 6, "参加者データ出力（登録形式）"},
      {handle_full_entry_export, 10, 7, "参加者データ出力（全データ）"},
      {handle_pre_start_list, 10, 9, "スタートリスト出力（予選）"},
      {handle_final_start_list, 10, 10, "スタートリスト出力（決勝）"},
      {return_item, 10, 17, "　終了　"},
  }});
  return table.table();
}

MenuTable card_print_table() {
  static const BuiltTable<8> table(std::array<ItemSpec, 8>{{
      {handle_final_cards_card_form, 10, 5, "決勝ＣＣ印刷（ソリンカード書式）"},
      {handle_final_cards_a4, 10, 6, "決勝ＣＣ印刷（Ａ４用紙）"},
      {handle_final_cards_continuous, 10, 7, "決勝ＣＣ印刷（８ｘ１０連続用紙）"},
      {handle_pre_cards_card_form, 10, 9, "予選ＣＣ印刷（ソリンカード書式）"},
      {handle_pre_cards_a4, 10, 10, "予選ＣＣ印刷（Ａ４用紙）"},
      {handle_pre_cards_continuous, 10, 11, "予選ＣＣ印刷（８ｘ１０連続用紙）"},
      {handle_blank_tickets, 10, 13, "速報用紙出力（時間無し印字）"},
      {return_item, 10, 17, "　終了　"},
  }});
  return table.table();
}

StatusCode main_menu(Context& ctx) { return run_menu(ctx, nullptr, main_menu_table()); }

StatusCode participant_output_menu(Context& ctx) {
  reopen(ctx);
  return run_menu(ctx, &output_title(), participant_output_table());
}

StatusCode registration_output_menu(Context& ctx) {
  reopen(ctx);
  return run_menu(ctx, &output_title(), registration_output_table());
}

StatusCode card_print_menu(Context& ctx) {
  reopen(ctx);
  return run_menu(ctx, &card_title(), card_print_table());
}

}  // namespace pivex
