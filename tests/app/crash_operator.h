// What an operator does and sees on the real program, step by step, for the
// crash and fault campaign: the main menu, the finish-time entry screen, its
// status panel, the final start-time calculation and the full-data export.
// Every step waits for the screen that tells the operator the program is
// ready for the next key.
#pragma once

#include <cstdio>
#include <string>

#include "app/crash_image.h"
#include "app/crash_session.h"
#include "platform/sjis_text.h"

namespace pivex::crash {

inline bool text_is(const Session& s, int row, int column, const char* utf8) {
  const std::string want = platform::to_sjis(utf8);
  return s.screen().text(row, column, static_cast<int>(want.size())) == want;
}

// The main menu with the highlight on the item of `row` (labels at column 27).
inline bool main_menu_at(const Session& s, int row) {
  return text_is(s, 4, 27, "データ入力") && text_is(s, 16, 27, "　終了　") && s.screen().attribute(row, 27) == 46;
}

// A sub-menu (labels at column 10) with the highlight on `row`.
inline bool sub_menu_at(const Session& s, int row) {
  return text_is(s, 17, 10, "　終了　") && s.screen().attribute(row, 10) == 46;
}

// The finish-time entry screen drawn anew after `clears_before` and waiting
// in the entry-code field.
inline bool entry_code_ready(const Session& s, int clears_before) {
  return s.clears() > clears_before && text_is(s, 4, 25, " データ入力 ") && s.screen().cursor_row() == 6 &&
         s.screen().cursor_column() == 24 && text_is(s, 23, 38, "予選");
}

inline bool finish_field_ready(const Session& s) {
  return s.screen().cursor_row() == 11 && s.screen().cursor_column() == 26;
}

inline bool confirm_prompt_shown(const Session& s) { return text_is(s, 20, 11, "確認"); }

inline std::string message_line(const Session& s) { return s.screen().text_utf8(22, 1, 80); }

// The counters of the status panel (rows 23-24): 残 n and /starters(absent)
// for each stage. `ok` is false when the panel cannot be read.
struct PanelCounts {
  bool ok = false;
  Counts counts;
};

inline PanelCounts read_panel(const Session& s) {
  PanelCounts p;
  const int remaining_column[2] = {37, 54};
  const int totals_column[2] = {42, 58};
  for (int k = 0; k < 2; ++k) {
    unsigned remaining = 0, starters = 0, absent = 0;
    const std::string r = s.screen().text(24, remaining_column[k], 4);
    const std::string t = s.screen().text(24, totals_column[k], 14);
    if (std::sscanf(r.c_str(), "%u", &remaining) != 1) return p;
    if (std::sscanf(t.c_str(), "/%u(%u)", &starters, &absent) != 2) return p;
    p.counts.remaining[k] = remaining;
    p.counts.starters[k] = starters;
    p.counts.absent[k] = absent;
  }
  p.ok = true;
  return p;
}

// Clock text "h:mm:ss" of a TimeValue against the base hour.
inline std::string clock_text(unsigned value, int base_hour) {
  const unsigned seconds = value + static_cast<unsigned>(base_hour) * 3600;
  char text[16];
  std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

// From the main menu (highlight on データ入力) into the finish-time screen.
inline bool open_entry_screen(Session& s) {
  const int before = s.clears();
  return s.key_until("\r", [&] { return entry_code_ready(s, before); });
}

// Keys an entry code and a finish time up to the confirmation prompt.
inline bool key_result(Session& s, unsigned code, const std::string& finish) {
  s.type(std::to_string(code) + "\x0b\r");
  if (!s.wait([&] { return finish_field_ready(s); }, 8)) return false;
  s.type(finish + "\x0b\r");
  return s.wait([&] { return confirm_prompt_shown(s); }, 8);
}

// Moves the main-menu highlight from `from` to `to` with ↓ (rows of the
// items in order).
inline bool main_menu_down(Session& s, int from, int to) {
  static constexpr int kRows[] = {4, 6, 7, 9, 10, 11, 13, 14, 16};
  int i = 0;
  while (kRows[i] != from) ++i;
  while (kRows[i] != to) {
    ++i;
    const int next = kRows[i];
    if (!s.key_until("\033[B", [&] { return main_menu_at(s, next); })) return false;
  }
  return true;
}

}  // namespace pivex::crash
