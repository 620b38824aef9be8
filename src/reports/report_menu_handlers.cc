// Each menu item of the report sub-menus: a formatter bound to its driver,
// with its stage filter, title and trailer.
#include "reports/report_menu_handlers.h"

#include <string>

#include "platform/sjis_text.h"
#include "printing/control_cards.h"
#include "reports/award_lists.h"
#include "reports/exports.h"
#include "reports/report_drivers.h"
#include "reports/result_lists.h"

namespace pivex {

StatusCode handle_confirmed_ranks(Context& ctx) { return confirmed_rank_list(ctx); }

StatusCode handle_participant_list(Context& ctx) {
  return run_class_report(ctx, {}, format_participant_list, FILTER_ANY);
}

StatusCode handle_two_stage_list(Context& ctx) {
  return run_class_report(ctx, {}, format_two_stage_list, FILTER_ANY);
}

StatusCode handle_flash_list(Context& ctx) { return run_class_report(ctx, {}, format_flash_list, FILTER_ANY); }

StatusCode handle_romaji_list(Context& ctx) { return run_class_report(ctx, {}, format_romaji_list, FILTER_ANY); }

StatusCode handle_award_list(Context& ctx) { return run_class_report(ctx, {}, format_award_list, FILTER_ANY); }

StatusCode handle_award_list2(Context& ctx) { return run_class_report(ctx, {}, format_award_list2, FILTER_ANY); }

StatusCode handle_not_returned(Context& ctx) {
  static const std::string kTitle = platform::to_sjis("未入力者　リスト");
  static const std::string kTrailer = platform::to_sjis("．．以上．．");
  return run_single_report(ctx, kTitle, kTrailer, format_not_returned);
}

StatusCode handle_finish_times(Context& ctx) {
  static const std::string kTitle = platform::to_sjis("   ゴール時刻一覧");
  return run_finish_time_report(ctx, kTitle, format_finish_time_list, FILTER_ANY);
}

StatusCode handle_class_export(Context& ctx) { return run_single_report(ctx, {}, {}, export_classes); }

StatusCode handle_entry_export(Context& ctx) { return run_entry_export(ctx, {}, export_entries, FILTER_ANY); }

StatusCode handle_full_entry_export(Context& ctx) {
  return run_entry_export(ctx, {}, export_full_entries, FILTER_ANY);
}

StatusCode handle_pre_start_list(Context& ctx) {
  static const std::string kTitle = platform::to_sjis("　　予選スタートリスト");
  return run_class_report(ctx, kTitle, format_start_list, FILTER_PRE);
}

StatusCode handle_final_start_list(Context& ctx) {
  static const std::string kTitle = platform::to_sjis("　　決勝スタートリスト");
  return run_class_report(ctx, kTitle, format_start_list, FILTER_FINAL);
}

StatusCode handle_final_cards_card_form(Context& ctx) { return run_card_job(ctx, card_form_job, FILTER_FINAL); }
StatusCode handle_final_cards_a4(Context& ctx) { return run_card_job(ctx, a4_sheet_job, FILTER_FINAL); }
StatusCode handle_final_cards_continuous(Context& ctx) {
  return run_card_job(ctx, continuous_sheet_job, FILTER_FINAL);
}
StatusCode handle_pre_cards_card_form(Context& ctx) { return run_card_job(ctx, card_form_job, FILTER_PRE); }
StatusCode handle_pre_cards_a4(Context& ctx) { return run_card_job(ctx, a4_sheet_job, FILTER_PRE); }
StatusCode handle_pre_cards_continuous(Context& ctx) { return run_card_job(ctx, continuous_sheet_job, FILTER_PRE); }
StatusCode handle_blank_tickets(Context& ctx) { return run_card_job(ctx, blank_ticket_job, FILTER_ANY); }

}  // namespace pivex
