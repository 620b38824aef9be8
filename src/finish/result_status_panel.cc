// The result-status panel: one on/off selection per row (penalty, DNF, DNS,
// DNQ, reference, cancel), moved through with ↑/↓, acted on with CR, left
// with HELP or TAB. Selections reach the stage's StageResult only when the
// panel closes; a confirmed cancel is returned to the screen, which stores it.
#include <array>
#include <string>

#include "core/context.h"
#include "console/console.h"
#include "finish/result_status.h"
#include "platform/sjis_text.h"
#include "timeutil/text_routines.h"

namespace pivex {

namespace {

constexpr int PENALTY_VALUE_ROW = 10;
constexpr int PENALTY_VALUE_COLUMN = 60;
constexpr int PENALTY_VALUE_WIDTH = 6;

enum Row { ROW_PENALTY, ROW_DNF, ROW_DNS, ROW_DNQ, ROW_REFERENCE, ROW_CANCEL, ROW_COUNT };

// The status flag of each row (the cancel row has none).
constexpr std::array<std::uint8_t, ROW_COUNT> kRowFlag = {
    STATUS_PENALTY, STATUS_DNF, STATUS_DNS, STATUS_DNQ, STATUS_REFERENCE, 0};

constexpr std::uint8_t kPanelFlags =
    STATUS_PENALTY | STATUS_DNF | STATUS_DNS | STATUS_DNQ | STATUS_REFERENCE;

const FieldDescriptor& row_field(int row) { return status_field_table()[static_cast<std::size_t>(row) + 1]; }

void write_caption(Console& con, int row) {
  const FieldDescriptor& f = row_field(row);
  con.move_to(f.caption_row, f.caption_column);
  con.write(f.caption);
}

using Selection = std::array<bool, ROW_COUNT>;

// DNS goes with nothing else; penalty, DNF and DNQ exclude one another;
// reference goes with penalty, DNF or DNQ.
bool has_forbidden_pair(const Selection& s) {
  if (s[ROW_DNS] && (s[ROW_PENALTY] || s[ROW_DNF] || s[ROW_DNQ] || s[ROW_REFERENCE])) return true;
  if (s[ROW_PENALTY] && (s[ROW_DNF] || s[ROW_DNQ])) return true;
  return s[ROW_DNF] && s[ROW_DNQ];
}

void show_penalty_value(Console& con, int count) {
  if (count != 0) con.set_attribute(ATTR_RED_FIELD);
  con.show_text_field(PENALTY_VALUE_ROW, PENALTY_VALUE_COLUMN, full_width_number(count).view(),
                      PENALTY_VALUE_WIDTH);
  con.set_attribute(ATTR_NORMAL);
}

int penalty_count_of(const StageResult& part) {
  return (part.status & STATUS_PENALTY) != 0 ? static_cast<int>(part.elapsed) - MARK_PENALTY : 0;
}

}  // namespace

void reset_status_display(Context& ctx) {
  Console& con = *ctx.console;
  con.set_attribute(ATTR_NORMAL);
  con.blank_at(PENALTY_VALUE_ROW, PENALTY_VALUE_COLUMN, PENALTY_VALUE_WIDTH);
  for (int row = ROW_DNF; row < ROW_COUNT; ++row) write_caption(con, row);
  con.flush();
}

void show_result_status(Context& ctx, const StageResult& part) {
  static const std::string kZero = platform::to_sjis("０");
  Console& con = *ctx.console;
  if ((part.status & STATUS_PENALTY) != 0) {
    con.set_attribute(ATTR_RED_FIELD);
    con.show_text_field(PENALTY_VALUE_ROW, PENALTY_VALUE_COLUMN,
                        full_width_number(penalty_count_of(part)).view(), PENALTY_VALUE_WIDTH);
  } else {
    con.show_text_field(PENALTY_VALUE_ROW, PENALTY_VALUE_COLUMN, kZero, PENALTY_VALUE_WIDTH);
  }
  con.set_attribute(ATTR_RED_FIELD);
  for (int row = ROW_DNF; row <= ROW_REFERENCE; ++row) {
    if ((part.status & kRowFlag[static_cast<std::size_t>(row)]) != 0) write_caption(con, row);
  }
  con.set_attribute(ATTR_NORMAL);
}

StatusCode edit_penalty_count(Context& ctx, std::int16_t& count) {
  Console& con = *ctx.console;
  std::int16_t v = count;
  con.set_attribute(ATTR_NORMAL);
  con.blank_at(PENALTY_VALUE_ROW, PENALTY_VALUE_COLUMN, PENALTY_VALUE_WIDTH);
  const KeyCode k = con.edit_number_at(PENALTY_VALUE_ROW, PENALTY_VALUE_COLUMN, v, PENALTY_VALUE_WIDTH);
  const bool showable = v == 0 || (v >= PENALTY_MIN && v <= PENALTY_MAX);
  if (k == KEY_CR && showable) count = v;
  // Any other key, or a count the display cannot show (two digits at most),
  // keeps the count it had.
  v = count;
  show_penalty_value(con, v);
  return k == KEY_CR && !showable ? KEY_INVALID : k;
}

StatusCode result_status_panel(Context& ctx, StageResult& part) {
  static const std::string kAskCancel = platform::to_sjis("取消しますか　");
  static const std::string kZero = platform::to_sjis("０");
  Console& con = *ctx.console;
  Selection sel{};
  for (int row = ROW_PENALTY; row <= ROW_REFERENCE; ++row) {
    sel[static_cast<std::size_t>(row)] = (part.status & kRowFlag[static_cast<std::size_t>(row)]) != 0;
  }
  const int stored_count = penalty_count_of(part);
  std::int16_t count =
      stored_count >= PENALTY_MIN && stored_count <= PENALTY_MAX ? static_cast<std::int16_t>(stored_count) : 0;
  if (count == 0) sel[ROW_PENALTY] = false;

  int row = ROW_PENALTY;
  const auto resting_attribute = [&](int r) {
    return sel[static_cast<std::size_t>(r)] && r != ROW_PENALTY ? ATTR_RED_FIELD : ATTR_NORMAL;
  };
  bool done = false;
  while (!done) {
    con.set_attribute(sel[static_cast<std::size_t>(row)] ? ATTR_MAGENTA_FIELD : ATTR_CYAN_FIELD);
    write_caption(con, row);
    const KeyCode k = row == ROW_PENALTY ? static_cast<KeyCode>(edit_penalty_count(ctx, count))
                                         : con.read_key_fresh();
    con.set_attribute(resting_attribute(row));
    write_caption(con, row);
    con.set_attribute(ATTR_NORMAL);

    if (k == KEY_UP || k == KEY_CTRL_E) {
      row = (row + ROW_COUNT - 1) % ROW_COUNT;
    } else if (k == KEY_DOWN || k == KEY_CTRL_X) {
      row = (row + 1) % ROW_COUNT;
    } else if (k == KEY_HELP || k == KEY_TAB) {
      done = true;
    } else if (k != KEY_CR) {
      con.bell();
    } else if (row == ROW_CANCEL) {
      con.move_to(19, 14);
      con.write(kAskCancel);
      int answer = 0;
      const KeyCode k2 = con.ask_yes_no(answer);
      con.erase_row(19);
      if (k2 == KEY_CR && answer != 0) return ST_CANCEL;
    } else if (row == ROW_PENALTY) {
      if (count != 0 && (sel[ROW_DNF] || sel[ROW_DNS] || sel[ROW_DNQ])) {
        count = 0;
        con.bell();
        con.show_text_field(PENALTY_VALUE_ROW, PENALTY_VALUE_COLUMN, kZero, PENALTY_VALUE_WIDTH);
      } else if (count != 0) {
        done = true;
      }
      sel[ROW_PENALTY] = count != 0;
    } else {
      auto& s = sel[static_cast<std::size_t>(row)];
      s = !s;
      if (has_forbidden_pair(sel)) {
        s = !s;
        con.bell();
      } else {
        done = true;
      }
    }
  }
  con.set_attribute(resting_attribute(row));
  write_caption(con, row);
  con.set_attribute(ATTR_NORMAL);

  std::uint8_t status = static_cast<std::uint8_t>(part.status & ~kPanelFlags);
  for (int r = ROW_PENALTY; r <= ROW_REFERENCE; ++r) {
    if (sel[static_cast<std::size_t>(r)]) status |= kRowFlag[static_cast<std::size_t>(r)];
  }
  part.status = status;
  if (sel[ROW_PENALTY]) part.elapsed = static_cast<TimeValue>(MARK_PENALTY + count);
  if (sel[ROW_DNF]) part.elapsed = MARK_DNF;
  if (sel[ROW_DNS]) part.elapsed = MARK_DNS;
  if (sel[ROW_DNQ]) part.elapsed = MARK_DNQ;
  return 0;
}

}  // namespace pivex
