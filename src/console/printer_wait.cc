// The operator's view of a wait for a printer that is not ready: a message
// on the message line and the clock going on, drawn without moving the
// cursor of the screen that is printing.
#include "console/console.h"
#include "core/status_codes.h"
#include "platform/sjis_text.h"

namespace pivex {

void Console::show_printer_wait(bool waiting) {
  static const std::string kHint = platform::to_sjis("　ESCで中止");
  if (!waiting && !printer_wait_shown_) return;
  io_.write("\033[s");
  if (!waiting) {
    clear_message_line();
    printer_wait_shown_ = false;
  } else {
    if (!printer_wait_shown_) {
      show_error(E_PRINTER);
      set_attribute(ATTR_MAGENTA_FIELD);
      write(kHint);
      set_attribute(0);
      printer_wait_shown_ = true;
      wait_clock_text_.clear();
    }
    // The clock moves on once a second; the same text is not sent again.
    if (clock_shown_ && current_time_text() != wait_clock_text_) {
      wait_clock_text_ = time_text_;
      draw_clock();
    }
  }
  io_.write("\033[u");
  io_.flush();
}

void Console::draw_aside(const ScreenLabel& label, int width) {
  io_.write("\033[s");
  move_to(label.row, label.column);
  set_attribute(0);
  for (int i = 0; i < width && i < 80; ++i) io_.write(" ");
  if (!label.text.empty()) draw_label(label);
  set_attribute(0);
  io_.write("\033[u");
  io_.flush();
}

void Console::show_notice_aside(std::string_view text) {
  io_.write("\033[s");
  show_notice(text);
  io_.write("\033[u");
  io_.flush();
}

}  // namespace pivex
