// The prompts of the report drivers: class selector, output name and the
// final confirmation. Answers stay in the prompt buffers for the next report.
#include <cstring>
#include <string>

#include "console/console.h"
#include "platform/sjis_text.h"
#include "reports/report_drivers.h"
#include "reports/report_prompts.h"
#include "store/event.h"
#include "store/class_selector.h"
#include "timeutil/text_routines.h"

namespace pivex {
namespace {

bool accepts(KeyCode key) { return key == KEY_CR || key == KEY_DOWN; }

template <std::size_t N>
void store_text(std::array<char, N>& buffer, std::string_view text) {
  const std::string_view kept = platform::cut_at_char_boundary(text, N - 1);
  buffer.fill('\0');
  std::memcpy(buffer.data(), kept.data(), kept.size());
}

}  // namespace

const char* prompt_class_selector(Context& ctx, std::uint8_t filter) {
  static const std::string kPrompt = platform::to_sjis("出力クラス  ");
  ReportPrompts& p = *ctx.report_prompts;
  Console& con = *ctx.console;
  con.draw_plain_label({50, 12, kPrompt});
  if (std::strcmp(p.class_selector.data(), "*") == 0) store_text(p.class_selector, "ALL");
  const KeyCode key = con.edit_field(p.class_selector.data(), SELECTOR_WIDTH);
  if (!accepts(key)) {
    p.last_prompt_status = key;
    return nullptr;
  }
  cut_at_blank(p.class_selector.data());
  std::string selector(p.class_selector.data());
  const std::uint8_t found = lookup_class(ctx.event->class_area, selector, filter);
  store_text(p.class_selector, selector);
  if (found == 0 || found == SEL_ERROR) {
    p.last_prompt_status = found == 0 ? E_NO_SUCH_CLASS : E_BAD_CLASS;
    con.show_error_wait(p.last_prompt_status);
    con.clear_message_line();
    return nullptr;
  }
  p.last_prompt_status = 0;
  return p.class_selector.data();
}

const char* prompt_output_name(Context& ctx) {
  static const std::string kHint = platform::to_sjis("印刷:LPT,PRN  表示:CRT");
  static const std::string kPrompt = platform::to_sjis("出力先(File名): ");
  ReportPrompts& p = *ctx.report_prompts;
  Console& con = *ctx.console;
  con.draw_label({48, 15, kHint, 36});
  con.draw_plain_label({46, 14, kPrompt});
  const KeyCode key = con.edit_field(p.output_name.data(), OUTPUT_NAME_WIDTH);
  if (!accepts(key)) {
    p.last_prompt_status = key;
    return nullptr;
  }
  cut_at_blank(p.output_name.data());
  p.last_prompt_status = 0;
  return p.output_name.data();
}

int confirm_output(Context& ctx, std::string_view notice) {
  static const std::string kAsk = platform::to_sjis("よろしいですか  ");
  Console& con = *ctx.console;
  con.set_attribute(0);
  int answer = 1;
  KeyCode key = 0;
  do {
    con.move_to(20, 10);
    con.write(kAsk);
    key = con.ask_yes_no(answer);
  } while (key != KEY_CR);
  if (answer != 0) {
    con.move_to(20, 10);
    con.erase_line();
    con.write(notice);
  }
  return answer != 0 ? 1 : 0;
}

}  // namespace pivex
