// The result-status panel on the right of the finish-time entry screen:
// penalty count, DNF (棄権), DNS (欠席), DNQ (失格), reference result
// (参考記録) and cancelling an earlier result (取消し).
#pragma once

#include <cstdint>
#include <span>

#include "core/status_codes.h"
#include "store/event.h"

namespace pivex {

struct Context;
struct FieldDescriptor;

/// The panel's field table (ids 0x0608..0x060d), first row all zero, ended by
/// a row with id 0.
std::span<const FieldDescriptor> status_field_table();

/// Penalty counts the panel accepts; the display shows at most two digits.
inline constexpr int PENALTY_MIN = 1;
inline constexpr int PENALTY_MAX = 99;

/// Blanks the penalty value and redraws the captions in attribute 0.
void reset_status_display(Context& ctx);

/// Shows the penalty value and highlights the statuses set in `part`.
void show_result_status(Context& ctx, const StageResult& part);

/// Runs the panel on `part`. Returns 0 (selections stored into `part`) or
/// ST_CANCEL (a cancel was confirmed; `part` unchanged).
StatusCode result_status_panel(Context& ctx, StageResult& part);

/// Edits the penalty count at row 10, column 60. The keyed number is taken
/// over on CR only, and only when it is 0 (no penalty) or 1..99; a number
/// outside that range keeps the old count and returns KEY_INVALID (the panel
/// rings the bell and stays on the row). Otherwise returns the key that
/// ended the field.
StatusCode edit_penalty_count(Context& ctx, std::int16_t& count);

/// Clears the stage's result in `part` and in slot `slot_index`
/// (STATUS_NO_START and STATUS_PLACE_FIXED stay).
void cancel_result(Context& ctx, std::uint16_t slot_index, StageResult& part, int stage);

/// The cancel sequence after the panel returned ST_CANCEL: clears the result
/// of `stage` in `current_record` and its slot, writes and syncs the record,
/// and corrects `remaining`/`absent` from `status_at_lookup` (only for a stage
/// the loader counts). A failed write leaves record, slot and counters as
/// they were and returns E_WRITE; a failed sync returns E_WRITE.
StatusCode run_cancel_sequence(Context& ctx, int stage, std::uint8_t status_at_lookup);

}  // namespace pivex
