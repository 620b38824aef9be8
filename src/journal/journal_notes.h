// The journal lines of each kind of change, made from the event as the
// screens leave it. Every function takes the journal as a pointer and does
// nothing when it is null (a run or a test without a journal).
#pragma once

#include <string>
#include <string_view>

#include "store/event.h"

namespace pivex {

class Journal;
class RunDataFile;

/// How a stage's result reads in the journal: "着 10:15:03 所要 0:45:03 3位",
/// "棄権", "ペナ2 着 … 所要 …", "未着" (still out), with "参考" and "確定"
/// where they apply.
std::string describe_stage_result(const StageResult& part, int base_hour);

/// A result stored on the finish screen: RESULT for a time, STATUS when the
/// result is (or was) a status; `before` is the stage as it was looked up.
void note_committed_result(Journal* journal, const Event& event, const EntryRecord& record, int stage,
                           const StageResult& before);
/// A result cancelled through the status panel.
void note_cancelled_result(Journal* journal, const Event& event, const EntryRecord& record, int stage,
                           const StageResult& before);
/// One entry of the absentee batch marked absent.
void note_absent(Journal* journal, const Event& event, const EntryRecord& record, int stage);
/// The processed time (処理済) set by hand.
void note_processed_time(Journal* journal, const Event& event, TimeValue before, TimeValue after);

/// The final start calculation: one FINAL line per entry given a final start
/// (class and start time), one WITHDRAWN line per entry whose final start
/// was taken away. `before` is the entry table before the calculation; the
/// names are read from the records the run data file keeps.
void note_final_starts(Journal* journal, Event& event, RunDataFile& file,
                       const std::array<EntrySlot, SLOT_COUNT>& before);

/// A participant edit: ENTRY_NEW, ENTRY_DELETE, or one ENTRY line per field
/// changed ("項目: before → after").
void note_entry_change(Journal* journal, const Event& event, const EntryRecord& before, bool existed,
                       const EntryRecord& after, bool removed);
/// A class edit: one CLASS line per field changed, per class.
void note_class_change(Journal* journal, const ClassArea& before, const ClassArea& after);

/// START (version and options), END, REPAIR (what the start-up repaired).
/// START carries the places the start-up ranking put right ("順位再計算 n 件").
void note_program_start(Journal* journal, std::string_view version, std::string_view options,
                        int places_rewritten);
void note_program_end(Journal* journal);
void note_repair(Journal* journal, std::string_view what);
/// REPAIR: the start-up ranking put `records` records' places right.
void note_places_rederived(Journal* journal, int records);

/// The record the run data file keeps of `slot`, without disturbing
/// `event.current_record`. False when it cannot be read.
bool kept_record_of(Event& event, RunDataFile& file, int slot, EntryRecord& out);

}  // namespace pivex
