#include "editors/participant_editor.h"

#include <array>
#include <string>

#include "core/context.h"
#include "console/console.h"
#include "editors/class_tables.h"
#include "editors/number_field.h"
#include "console/form_fields.h"
#include "platform/sjis_text.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "store/class_selector.h"
#include "timeutil/text_routines.h"
#include "timeutil/time_format.h"

namespace pivex {

namespace {

constexpr std::int16_t ID_ENTRY_NUMBER = 0x0501;
constexpr std::int16_t ID_PRELIM_CLASS = 0x0502;
constexpr std::int16_t ID_NAME = 0x0503;
constexpr std::int16_t ID_READING = 0x0504;
constexpr std::int16_t ID_CLUB = 0x0505;
constexpr std::int16_t ID_PREFECTURE = 0x0506;
constexpr std::int16_t ID_AGE = 0x0507;
constexpr std::int16_t ID_START = 0x0508;

constexpr int CLASS_FIELD_WIDTH = 9;
constexpr int ENTRY_NUMBER_WIDTH = 7;
constexpr int AGE_WIDTH = 4;
constexpr long AGE_MAX = 255;

struct Texts {
  std::string title = platform::to_sjis(" 参加者データ編集 ");
  std::string ask_delete = platform::to_sjis("削除しますか");
  std::string entry_number = platform::to_sjis("エントリ番号");
  std::string prelim_class = platform::to_sjis("予選クラス");
  std::string name = platform::to_sjis("名前");
  std::string reading = platform::to_sjis("ふりがな");
  std::string club = platform::to_sjis("所属");
  std::string prefecture = platform::to_sjis("県名");
  std::string age = platform::to_sjis("年齢");
  std::string start = platform::to_sjis("スタート");
};

const Texts& texts() {
  static const Texts t;
  return t;
}

bool accepts(unsigned key) { return key == KEY_CR || key == KEY_DOWN; }

const FieldDescriptor& row_of(std::int16_t id) {
  for (const FieldDescriptor& field : entry_form_table()) {
    if (field.id == id) return field;
  }
  return entry_form_table()[0];
}

// The text fields of the record, edited in place.
char* text_field(EntryRecord& record, std::int16_t id) {
  switch (id) {
    case ID_NAME: return record.name.data();
    case ID_READING: return record.reading.data();
    case ID_CLUB: return record.club.data();
    case ID_PREFECTURE: return record.prefecture.data();
    default: return nullptr;
  }
}

void show_field(Console& con, std::int16_t id, std::string_view text) {
  const FieldDescriptor& f = row_of(id);
  con.show_text_field(f.field_row, f.field_column, text, f.width);
}

// Every field of `current_record` in its place.
void show_record(Context& ctx) {
  Console& con = *ctx.console;
  const Event& event = *ctx.event;
  const EntryRecord& record = event.current_record;
  const std::uint8_t ci = record.stage[STAGE_PRE].class_index;
  show_field(con, ID_PRELIM_CLASS, is_class_index(ci) ? class_name(event.cls(ci)) : std::string_view{});
  show_field(con, ID_NAME, field_text(record.name));
  show_field(con, ID_READING, field_text(record.reading));
  show_field(con, ID_CLUB, field_text(record.club));
  show_field(con, ID_PREFECTURE, field_text(record.prefecture));
  const FieldDescriptor& age = row_of(ID_AGE);
  con.show_number_field(age.field_row, age.field_column, record.age, age.width);
  show_field(con, ID_START, format_time(record.stage[STAGE_PRE].start, event.base_hour(), 0).view());
}

// A stage whose elapsed time is measured from its start: a real finish and
// a real elapsed time.
bool has_timed_result(const StageResult& stage) {
  return stage.elapsed != 0 && !is_mark(stage.elapsed) && stage.finish != 0 && !is_mark(stage.finish);
}

// The preliminary start. A runner who has finished keeps a finish after the
// start, and the elapsed time then follows the new start when it is stored.
StatusCode edit_start(Context& ctx, const FieldDescriptor& field) {
  StageResult& pre = ctx.event->current_record.stage[STAGE_PRE];
  const TimeValue before = pre.start;
  const StatusCode r = edit_clock_time(ctx, field, pre.start, ctx.event->base_hour());
  if (r == ST_OK && has_timed_result(pre) && pre.finish <= pre.start) {
    pre.start = before;
    return E_BEFORE_START;
  }
  return r;
}


}  // namespace

std::span<const FieldDescriptor> entry_form_table() {
  static const std::array<FieldDescriptor, 10> table = {{
      {},
      {ID_ENTRY_NUMBER, 10, 5, texts().entry_number, ENTRY_NUMBER_WIDTH, 24, 5},
      {ID_PRELIM_CLASS, 10, 7, texts().prelim_class, CLASS_FIELD_WIDTH, 24, 7},
      {ID_NAME, 10, 9, texts().name, 16, 17, 9},
      {ID_READING, 43, 9, texts().reading, 24, 54, 9},
      {ID_CLUB, 10, 11, texts().club, 24, 17, 11},
      {ID_PREFECTURE, 43, 11, texts().prefecture, 16, 54, 11},
      {ID_AGE, 10, 13, texts().age, AGE_WIDTH, 24, 13},
      {ID_START, 10, 15, texts().start, 12, 24, 15},
      {},
  }};
  return table;
}

StatusCode participant_editor(Context& ctx) {
  Console& con = *ctx.console;
  EntryEdit edit;
  for (;;) {
    con.clear_screen();
    con.draw_title_line();
    con.draw_label({17, 3, texts().title, ATTR_GREEN_FIELD});
    const StatusCode r = edit_entry_form(ctx, edit);
    con.clear_message_line();
    StatusCode stored = ST_OK;
    if (r == ST_NEW || r == ST_FOUND) {
      const KeyCode key = con.prompt_confirm_key();
      if (key == KEY_CR) {
        stored = store_entry_change(ctx, false);
      } else if (key != KEY_ESC && key != KEY_SHIFT_HOME_CLR && key != KEY_HOME_CLR && key != KEY_UP &&
                 key != KEY_CTRL_E) {
        con.show_error_wait(E_KEY);
      }
    } else if (r == ST_DELETE) {
      int answer = 0;
      KeyCode key;
      do {
        con.move_to(19, 10);
        con.write(texts().ask_delete);
        key = con.ask_yes_no(answer);
      } while (key != KEY_CR);
      if (answer != 0) stored = store_entry_change(ctx, true);
    } else if (r == KEY_ESC) {
      if (con.confirm_return() == ST_END) return ST_OK;
    }
    if (stored != ST_OK) con.show_error_wait(stored);
  }
}

StatusCode edit_entry_form(Context& ctx, EntryEdit& edit) {
  Console& con = *ctx.console;
  EntryRecord& record = ctx.event->current_record;
  const auto table = entry_form_table();
  con.draw_field_captions(table);
  std::size_t row = 1;
  while (row < table.size() && table[row].id != 0) {
    const FieldDescriptor& field = table[row];
    StatusCode r;
    switch (field.id) {
      case ID_ENTRY_NUMBER:
        edit.new_entry = true;
        r = edit_entry_number(ctx, field, edit.entry_number);
        if (r == KEY_ESC) return KEY_ESC;
        break;
      case ID_PRELIM_CLASS:
        r = edit_prelim_class_field(ctx, field, record.stage[STAGE_PRE].class_index);
        break;
      case ID_NAME:
      case ID_READING:
      case ID_CLUB:
      case ID_PREFECTURE:
        r = con.edit_text_at(field.field_row, field.field_column, text_field(record, field.id), field.width);
        break;
      case ID_AGE:
        r = edit_age(ctx, field, record.age);
        break;
      case ID_START:
        r = edit_start(ctx, field);
        break;
      default:
        con.show_error_wait(E_PROGRAM);
        return ST_ERROR_SHOWN;
    }
    if (r == ST_EMPTY) {
      if (!edit.new_entry) return ST_DELETE;
      con.show_error(E_BAD_CLASS);
    } else if (r == ST_FOUND || r == ST_NEW) {
      // A number keyed anew shows its own record (a new one is empty), never
      // what the previous number left on the screen.
      show_record(ctx);
      if (r == ST_FOUND) edit.new_entry = false;
      con.clear_message_line();
      ++row;
    } else if (r == ST_OK || r == KEY_CR || r == KEY_DOWN) {
      con.clear_message_line();
      ++row;
    } else if (r == KEY_ESC) {
      con.clear_message_line();
      row = 1;
    } else if (r == KEY_UP) {
      con.clear_message_line();
      if (row == 1) return ST_BACK;
      --row;
    } else if (r != ST_ERROR_SHOWN) {
      con.show_error_wait(reportable(r));
    }
  }
  return edit.new_entry ? ST_NEW : ST_FOUND;
}

StatusCode edit_entry_number(Context& ctx, const FieldDescriptor& field, std::uint16_t& number) {
  Console& con = *ctx.console;
  long typed = 0;
  const KeyCode key = edit_unsigned_at(con, field.field_row, field.field_column, number, ENTRY_NUMBER_WIDTH, typed);
  const bool valid = typed >= 1 && typed <= static_cast<long>(ENTRY_NUMBER_MAX);
  if (!accepts(key)) {
    if (valid) number = static_cast<std::uint16_t>(typed);
    return key;
  }
  if (!valid) return E_BAD_ENTRY_NUMBER;
  number = static_cast<std::uint16_t>(typed);
  con.show_text_field(field.field_row, field.field_column, unsigned_text(number), ENTRY_NUMBER_WIDTH);
  return find_or_add_entry(*ctx.event, *ctx.run_data, number);
}

StatusCode edit_prelim_class_field(Context& ctx, const FieldDescriptor& field, std::uint8_t& class_index) {
  Console& con = *ctx.console;
  Event& event = *ctx.event;
  std::string text = is_class_index(class_index) ? std::string(class_name(event.cls(class_index))) : " ";
  if (text.empty()) text = " ";
  const KeyCode key = con.edit_text_at(field.field_row, field.field_column, text, CLASS_FIELD_WIDTH);
  if (key == KEY_ESC || key == KEY_UP) return KEY_ESC;
  if (!accepts(key)) {
    con.show_error_wait(reportable(key));
    return ST_ERROR_SHOWN;
  }
  text.erase(0, skip_blanks(text));
  cut_at_blank(text);
  if (text.empty()) return ST_EMPTY;
  const std::uint8_t found = lookup_used_class(event, text, SEL_PRE);
  if (found == 0 || found == SEL_ERROR) return E_NO_SUCH_CLASS;
  if (!is_class_index(found)) return E_BAD_CLASS;
  class_index = found;
  con.blank_at(field.field_row, field.field_column, field.width);
  con.show_text_field(field.field_row, field.field_column, class_name(event.cls(found)), field.width);
  return ST_OK;
}

StatusCode edit_age(Context& ctx, const FieldDescriptor& field, std::uint8_t& age) {
  Console& con = *ctx.console;
  long typed = 0;
  const KeyCode key = edit_unsigned_at(con, field.field_row, field.field_column, age, AGE_WIDTH, typed);
  if (!accepts(key)) return key;
  if (typed < 0 || typed > AGE_MAX) return E_OUT_OF_RANGE;
  age = static_cast<std::uint8_t>(typed);
  con.blank_at(field.field_row, field.field_column, field.width);
  con.show_number_field(field.field_row, field.field_column, age, field.width);
  return key;
}

}  // namespace pivex
