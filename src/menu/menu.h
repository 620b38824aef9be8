// The menu driver: every function of the system is reached through a
// full-screen menu drawn from a table of MenuItem rows. The operator moves a
// highlight bar with the cursor keys (or Ctrl-E / Ctrl-X) and starts the
// highlighted item with CR; the item's handler has the screen to itself and
// the menu is drawn again afterwards with the same item highlighted. A
// handler ends its menu by returning ST_END.
#pragma once

#include <cstdint>
#include <span>

#include "core/context.h"
#include "core/status_codes.h"
#include "core/key_codes.h"
#include "console/screen_label.h"

namespace pivex {

/// What a menu item does: an operation on the run's services that returns a
/// StatusCode. Results other than ST_END are ignored by the menu, because
/// handlers show their own errors.
using MenuHandler = StatusCode (*)(Context&);

/// One row of a menu table. A table begins and ends with an all-zero row
/// (null handler and label); both act as sentinels for wrapping the highlight.
struct MenuItem {
  MenuHandler handler = nullptr;
  std::int16_t column = 0;   // 1-based screen column of the label
  std::int16_t row = 0;      // 1-based screen row of the label
  const char* label = nullptr;  // NUL-terminated Shift-JIS
};

using MenuTable = std::span<const MenuItem>;

/// Runs one menu until a handler returns ST_END; returns 0. `title` (drawn
/// with its attribute) may be null. REQUIRES: ctx.console.
StatusCode run_menu(Context& ctx, const ScreenLabel* title, MenuTable table);

/// Moves the highlight over `table` until a key that is not a movement key
/// arrives, and returns that key. `current` is the index of the highlighted
/// row in `table` (never a sentinel row).
KeyCode select_menu_item(Context& ctx, MenuTable table, std::size_t& current);

/// Writes every item's label in the normal attribute.
void draw_menu_items(Context& ctx, MenuTable table);

/// The main menu; returns when the operator confirms 終了.
StatusCode main_menu(Context& ctx);

/// The output sub-menus of the main menu. Each first reopens the run data
/// file (committing what was written), then runs its table; they return 0.
StatusCode participant_output_menu(Context& ctx);
StatusCode registration_output_menu(Context& ctx);
StatusCode card_print_menu(Context& ctx);

/// The tables themselves (leading and trailing zero rows included), for the
/// menus above and for tests.
MenuTable main_menu_table();
MenuTable participant_output_table();
MenuTable registration_output_table();
MenuTable card_print_table();

}  // namespace pivex
