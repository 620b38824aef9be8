#include <string>

#include "console/console.h"
#include "journal/journal.h"
#include "core/key_codes.h"
#include "menu/menu.h"

namespace pivex {
namespace {

void draw_item(Console& console, const MenuItem& item) {
  console.move_to(item.row, item.column);
  console.write(item.label);
}

void draw_highlight(Console& console, const MenuItem& item) {
  console.set_attribute(ATTR_CYAN_FIELD);
  draw_item(console, item);
  console.set_attribute(ATTR_NORMAL);
}

}  // namespace

void draw_menu_items(Context& ctx, MenuTable table) {
  Console& console = *ctx.console;
  console.set_attribute(ATTR_NORMAL);
  for (const MenuItem& item : table) {
    if (item.label != nullptr) draw_item(console, item);
  }
}

KeyCode select_menu_item(Context& ctx, MenuTable table, std::size_t& current) {
  Console& console = *ctx.console;
  // Rows 0 and size-1 are the zero sentinels.
  const std::size_t first = 1;
  const std::size_t last = table.size() - 2;
  draw_highlight(console, table[current]);
  for (;;) {
    const KeyCode key = console.read_key_fresh();
    console.clear_message_line();
    if (key == KEY_UP || key == KEY_CTRL_E) {
      draw_item(console, table[current]);
      current = (current - 1 < first) ? last : current - 1;
    } else if (key == KEY_DOWN || key == KEY_CTRL_X) {
      draw_item(console, table[current]);
      current = (current + 1 > last) ? first : current + 1;
    } else {
      return key;
    }
    draw_highlight(console, table[current]);
  }
}

StatusCode run_menu(Context& ctx, const ScreenLabel* title, MenuTable table) {
  Console& console = *ctx.console;
  std::size_t current = 1;
  console.clear_screen();
  console.hide_function_key_line();  // function-key line hidden
  for (;;) {
    console.draw_title_line();
    if (title != nullptr) console.draw_label(*title);
    draw_menu_items(ctx, table);
    if (ctx.journal != nullptr && ctx.journal->take_failure_notice()) console.show_notice(journal_failure_text());
    console.hide_cursor();  // cursor hidden while the menu waits
    console.flush();

    while (select_menu_item(ctx, table, current) != KEY_CR) console.show_error(E_KEY);

    console.show_cursor();  // cursor shown for the handler
    const StatusCode result = table[current].handler(ctx);
    // What the item changed is on record before the next one starts.
    if (ctx.journal != nullptr) ctx.journal->settle();
    console.clear_screen();
    if (result == ST_END) return ST_OK;
  }
}

}  // namespace pivex
