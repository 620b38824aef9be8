// Control cards (ＣＣ) and flash tickets (速報).
//
// The card and blank-ticket jobs are report formatters of the card menu:
// the card job driver calls them with 0 (set-up), then with each selected
// class index, then with 255 (finish). They write straight to the printer
// (ctx.printer). A class's entries are visited in slot order; an entry
// belongs to the class when its slot's class index for the class's stage
// (FINAL when the class has CLASS_FINAL) is the class.
//
// Results of the jobs: 0, ST_PRINT_CANCELLED when the operator pressed ESC
// at the printer (the rest of that class is dropped; the driver goes on with
// the next class), or the result of the last card.
//
// Uses from the context: settings (printer type, A4 layout, flash times),
// event (class area, slots, current record), run_data (to read records),
// printer.
#pragma once

#include <cstdint>

#include "core/status_codes.h"
#include "printing/printer.h"
#include "store/event.h"

namespace pivex {

struct Context;

/// Formatter arguments of the card job driver.
inline constexpr std::uint16_t CARD_JOB_SETUP = 0;
inline constexpr std::uint16_t CARD_JOB_FINISH = 255;

/// One card per form of pre-printed card stock (ソリンカード書式).
StatusCode card_form_job(Context& ctx, std::uint16_t argument);

/// The card of `current_record` for `stage` (its stage result is `result`).
/// ST_NO_START when the start is MARK_NONE, E_NO_START_TIME when it is 0;
/// nothing is printed for either.
StatusCode print_card_form(Context& ctx, const StageResult& result, int stage);

/// Three cards side by side on A4 sheets, eight rows a page.
StatusCode a4_sheet_job(Context& ctx, std::uint16_t argument);

/// Two cards side by side on 8x10 continuous paper, six rows a page.
StatusCode continuous_sheet_job(Context& ctx, std::uint16_t argument);

/// One row of sheet cards (three printer lines) for the first `count`
/// pending cards; reads each card's record into `current_record`.
StatusCode print_card_row(Context& ctx, const PendingCard* cards, int count);

/// Blank flash tickets (速報用紙, no time) for the entries of both stages.
StatusCode blank_ticket_job(Context& ctx, std::uint16_t argument);

/// The blank ticket of `current_record` in the class `class_index`.
StatusCode print_blank_ticket(Context& ctx, int class_index);

/// The flash ticket of a committed result: `result` is a stage of
/// `current_record`. ESC/P or PR201 form by the printer type; nothing for
/// type None (returns 0).
StatusCode print_flash_ticket(Context& ctx, const StageResult& result);
StatusCode escp_flash_ticket(Context& ctx, const StageResult& result);
StatusCode pr201_flash_ticket(Context& ctx, const StageResult& result);

}  // namespace pivex
