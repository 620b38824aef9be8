#include "store/intent_startup.h"

#include "platform/event_files.h"
#include "platform/file_io.h"
#include "platform/sjis_text.h"
#include "platform/visible_text.h"
#include "store/event.h"
#include "store/intent_log.h"
#include "store/run_data_format.h"
#include "store/startup_output.h"

namespace pivex {

namespace {

std::string operation_name(IntentLabel label) {
  switch (label) {
    case IntentLabel::final_starts: return platform::to_sjis("決勝時刻計算");
    case IntentLabel::absentees: return platform::to_sjis("欠席の登録");
    case IntentLabel::entry_edit: return platform::to_sjis("参加者データの修正");
    case IntentLabel::class_edit: return platform::to_sjis("クラスデータの修正");
    case IntentLabel::none: break;
  }
  return platform::to_sjis("データの書込み");
}

void show_cannot_open(StartupOutput& out, const std::string& name, const std::string& reason) {
  static const std::string kDataFile = platform::to_sjis("  データファイル ");
  static const std::string kOpenError = platform::to_sjis(" オープンエラー ");
  out.print(kDataFile + name);
  out.print_error(kOpenError + ": " + reason + "\n");
}

// Why an intent put nothing back, as one line (its name as it may be shown).
std::string refusal_line(const std::string& intent, IntentRefusal why) {
  static const std::string kIntent = platform::to_sjis("  中断記録 ");
  std::string reason;
  switch (why) {
    case IntentRefusal::other_file: reason = "は別のデータファイルのものです"; break;
    case IntentRefusal::damaged: reason = "が壊れています"; break;
    case IntentRefusal::too_large: reason = "が大きすぎます"; break;
    case IntentRefusal::old_layout: reason = "は前の形式で、どのデータファイルのものか分かりません"; break;
    case IntentRefusal::none: break;
  }
  return kIntent + platform::visible_text(intent) + " " + platform::to_sjis(reason + "。何も戻しませんでした。");
}

std::string intent_name(const std::string& run_data_name) {
  return platform::EventFiles(run_data_name).name(platform::EventFile::intent);
}

}  // namespace

StatusCode repair_after_cut(IntentLog& log, platform::File& run_data, const std::string& run_data_name,
                            StartupOutput& out, IntentRepair& repair, bool& repaired) {
  repaired = false;
  repair = IntentRepair{};
  static const std::string kUndone = platform::to_sjis(" が途中で止まっていたため、行う前の状態に戻しました。\n");
  static const std::string kAgain = platform::to_sjis("  もう一度行ってください。\n");
  static const std::string kTorn = platform::to_sjis("  書込み途中で止まった記録を前の内容に戻しました : Rec ");
  static const std::string kRepairFailed = platform::to_sjis("  データファイルの修復の書込みエラー ");
  static const std::string kCheck = platform::to_sjis(" が途中で止まっていたかもしれません。データを確かめてください。\n");
  if (!log.open(run_data_name)) {
    show_cannot_open(out, log.failed_name().empty() ? intent_name(run_data_name) : log.failed_name(),
                     log.error_text());
    return E_FATAL;
  }
  if (!log.recover(run_data, repair)) {
    out.print_error(kRepairFailed + log.error_text() + "\n");
    return E_WRITE;
  }
  bool told = false;
  if (repair.refused != IntentRefusal::none) {
    out.print_error(refusal_line(intent_name(run_data_name), repair.refused) + "\n");
    out.print("  " + operation_name(repair.label) + kCheck);
    told = true;
  }
  if (repair.operation_undone) {
    out.print("  " + operation_name(repair.label) + kUndone);
    out.print(kAgain);
    told = true;
  }
  for (const std::uint32_t offset : repair.records_restored) {
    const long slot = (static_cast<long>(offset) - CLASS_AREA_SIZE) / ENTRY_RECORD_SIZE;
    out.print(kTorn + std::to_string(slot) + "\n");
    told = true;
  }
  repaired = told;
  return ST_OK;
}

std::vector<std::string> repair_notes(const IntentRepair& repair) {
  static const std::string kUndone = platform::to_sjis(" が途中で止まっていたため、行う前の状態に戻した");
  static const std::string kTorn = platform::to_sjis("書込み途中で止まった記録を前の内容に戻した Rec ");
  static const std::string kRefused = platform::to_sjis("中断記録を使わず、何も戻さなかった: ");
  std::vector<std::string> notes;
  if (repair.refused != IntentRefusal::none) notes.push_back(kRefused + operation_name(repair.label));
  if (repair.operation_undone) notes.push_back(operation_name(repair.label) + kUndone);
  for (const std::uint32_t offset : repair.records_restored) {
    const long slot = (static_cast<long>(offset) - CLASS_AREA_SIZE) / ENTRY_RECORD_SIZE;
    notes.push_back(kTorn + std::to_string(slot));
  }
  return notes;
}

StatusCode start_intent(IntentLog& log, const std::string& run_data_name, StartupOutput& out) {
  if (!log.open(run_data_name) || !log.clear()) {
    show_cannot_open(out, log.failed_name().empty() ? intent_name(run_data_name) : log.failed_name(),
                     log.error_text());
    return E_FATAL;
  }
  return ST_OK;
}

}  // namespace pivex
