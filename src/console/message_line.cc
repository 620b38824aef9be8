// The message line (row 22) and the Yes/No questions.
#include "console/console.h"
#include "platform/sjis_text.h"
#include "platform/visible_text.h"

namespace pivex {
namespace {

const std::string& error_prefix() {
  static const std::string kPrefix = platform::to_sjis("　エラー　：　");
  return kPrefix;
}

}  // namespace

void Console::show_message(StatusCode code, std::string_view text) {
  set_attribute(ATTR_MAGENTA_FIELD);
  bell();
  // The message's own line ends stay; its argument (a name, a path, a
  // system text) is data.
  write_control(format_message(code, platform::visible_text(text)));
  set_attribute(0);
  flush();
}

KeyCode Console::show_message_wait(StatusCode code, std::string_view text) {
  show_message(code, text);
  return read_key_fresh();
}

void Console::clear_message_line() {
  move_to(ROW_MESSAGE, COLUMN_MESSAGE);
  erase_to_line_end();
}

void Console::show_notice(std::string_view text) {
  clear_message_line();
  set_attribute(ATTR_MAGENTA_FIELD);
  bell();
  write(text);
  set_attribute(0);
  flush();
}

void Console::show_error(StatusCode code, std::string_view text) {
  set_attribute(ATTR_MAGENTA_FIELD);
  clear_message_line();
  draw_plain_label({COLUMN_MESSAGE, ROW_MESSAGE, error_prefix()});
  show_message(code, text);
}

KeyCode Console::show_error_wait(StatusCode code, std::string_view text) {
  show_error(code, text);
  return read_key_fresh();
}

KeyCode Console::ask_yes_no(int& answer) {
  static const std::string kPrompt = platform::to_sjis("(Yes／No)　");
  char shown = answer != 0 ? 'Y' : 'N';
  write(kPrompt);
  for (;;) {
    write(std::string_view(&shown, 1));
    write_control("\b");
    flush();
    const KeyCode k = read_key_fresh();
    if (is_ascii_key(k)) {
      shown = static_cast<char>(k);
    } else if (k == KEY_INS || k == KEY_DEL) {
      shown = ' ';
    } else if (k == KEY_CR) {
      if (shown == 'Y' || shown == 'y') {
        answer = 1;
        return k;
      }
      if (shown == 'N' || shown == 'n') {
        answer = 0;
        return k;
      }
      bell();
    } else if (k == KEY_ESC || k == KEY_HELP || k == KEY_HOME_CLR || k == KEY_SHIFT_HOME_CLR ||
               is_function_key(k)) {
      return k;
    } else {
      bell();
    }
  }
}

StatusCode Console::confirm_at(const ScreenLabel& question, int initial_answer) {
  clear_message_line();
  draw_plain_label(question);
  int answer = initial_answer;
  KeyCode k;
  do {
    k = ask_yes_no(answer);
  } while (k != KEY_CR && k != KEY_ESC);
  erase_row(question.row);
  if (k == KEY_ESC) return ST_CANCEL;
  return answer != 0 ? ST_YES : ST_NO;
}

StatusCode Console::confirm_return() {
  static const std::string kAsk = platform::to_sjis("戻りますか  ");
  return confirm_at({10, ROW_QUESTION, kAsk}, 0) == ST_YES ? ST_END : ST_OK;
}

StatusCode Console::confirm_quit() {
  static const std::string kAsk = platform::to_sjis("終了しますか  ");
  int answer = 0;
  KeyCode k;
  do {
    draw_plain_label({15, ROW_QUESTION, kAsk});
    k = ask_yes_no(answer);
  } while (k != KEY_CR);
  return answer != 0 ? ST_END : ST_OK;
}

KeyCode Console::prompt_confirm_key() {
  static const std::string kPrompt = platform::to_sjis(" 確認　（確認=[CR]  取消=[ESC]）　");
  draw_plain_label({10, ROW_QUESTION, kPrompt});
  flush();
  const KeyCode k = read_key_fresh();
  blank_at(ROW_QUESTION, 10, 34);
  return k;
}

}  // namespace pivex
