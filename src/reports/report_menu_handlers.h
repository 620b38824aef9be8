// The handlers of the items of the three report sub-menus: participant output
// (参加者データ出力), registration output (登録データ出力) and control-card
// printing (Ｃ．Ｃ．等印刷). Each binds one formatter to its driver with its
// stage filter, title and trailer. Every handler shows its own errors and
// returns a StatusCode that the menu driver ignores (it never returns ST_END).
//
// REQUIRES: ctx.report_prompts, ctx.event, ctx.run_data and ctx.console are
// set; the printer handlers and the printer destination also need ctx.printer.
#pragma once

#include "core/context.h"
#include "core/status_codes.h"

namespace pivex {

// ---- participant_output_menu ------------------------------------------------
StatusCode handle_confirmed_ranks(Context& ctx);      // クラス別確定順位一覧
StatusCode handle_participant_list(Context& ctx);     // 参加者データ出力（クラス別）
StatusCode handle_two_stage_list(Context& ctx);       // 参加者データ出力（クラス別予選／決勝）
StatusCode handle_flash_list(Context& ctx);           // 参加者データ出力（クラス別速報）
StatusCode handle_romaji_list(Context& ctx);          // 参加者データ出力（ローマ字付き）
StatusCode handle_award_list(Context& ctx);           // 表彰対象の出力（クラス別）
StatusCode handle_award_list2(Context& ctx);          // 表彰対象の出力２（クラス別）
StatusCode handle_not_returned(Context& ctx);         // 未帰還者のデータ出力（登録順）
StatusCode handle_finish_times(Context& ctx);         // ゴール時刻の出力（クラス別）

// ---- registration_output_menu -----------------------------------------------
StatusCode handle_class_export(Context& ctx);         // クラスデータ出力（登録形式）
StatusCode handle_entry_export(Context& ctx);         // 参加者データ出力（登録形式）
StatusCode handle_full_entry_export(Context& ctx);    // 参加者データ出力（全データ）
StatusCode handle_pre_start_list(Context& ctx);       // スタートリスト出力（予選）
StatusCode handle_final_start_list(Context& ctx);     // スタートリスト出力（決勝）

// ---- card_print_menu --------------------------------------------------------
StatusCode handle_final_cards_card_form(Context& ctx);   // 決勝ＣＣ印刷（ソリンカード書式）
StatusCode handle_final_cards_a4(Context& ctx);          // 決勝ＣＣ印刷（Ａ４用紙）
StatusCode handle_final_cards_continuous(Context& ctx);  // 決勝ＣＣ印刷（８ｘ１０連続用紙）
StatusCode handle_pre_cards_card_form(Context& ctx);     // 予選ＣＣ印刷（ソリンカード書式）
StatusCode handle_pre_cards_a4(Context& ctx);            // 予選ＣＣ印刷（Ａ４用紙）
StatusCode handle_pre_cards_continuous(Context& ctx);    // 予選ＣＣ印刷（８ｘ１０連続用紙）
StatusCode handle_blank_tickets(Context& ctx);           // 速報用紙出力（時間無し印字）

}  // namespace pivex
