// The status panel of the data screens, rows 23 and 24.
#include <cstdio>

#include "console/console.h"
#include "platform/sjis_text.h"
#include "store/event.h"
#include "timeutil/time_format.h"

namespace pivex {
namespace {

// Status texts are at most "残%4d " (7 bytes) or "/%d(%d)" of two 16-bit
// counts (14 bytes); 32 bytes hold every value the counters can take.
using StatusText = char[32];

}  // namespace

void Console::draw_last_entry(const Event& event) {
  static const std::string kCaption = platform::to_sjis("処理エントリ");
  static const std::string kNone = platform::to_sjis("入力無し");
  const unsigned number = event.counters.last_entry_number;
  if (number == 0) {
    draw_label({9, ROW_STATUS_VALUES, kNone, ATTR_GREEN});
    return;
  }
  draw_label({7, ROW_STATUS_CAPTIONS, kCaption, ATTR_GREEN});
  StatusText value;
  std::snprintf(value, sizeof value, "No.%-d", number);
  draw_label({9, ROW_STATUS_VALUES, value, ATTR_GREEN});
}

void Console::draw_processed_time(const Event& event) {
  static const std::string kCaption = platform::to_sjis("処理済");
  draw_label({26, ROW_STATUS_CAPTIONS, kCaption, ATTR_GREEN});
  const TimeText value = format_time(event.counters.latest_finish, event.base_hour(), 1);
  draw_label({25, ROW_STATUS_VALUES, value.view(), ATTR_GREEN_FIELD});
}

void Console::draw_stage_counts(const Event& event) {
  static const std::string kPre = platform::to_sjis("予選");
  static const std::string kFinal = platform::to_sjis("決勝");
  static const std::string kRemaining = platform::to_sjis("残");
  struct StageColumns {
    const std::string& caption;
    std::int16_t caption_column, remaining_column, totals_column;
  };
  const StageColumns stages[2] = {{kPre, 38, 35, 42}, {kFinal, 55, 52, 58}};
  const auto& c = event.counters;
  for (std::size_t s = 0; s < 2; ++s) {
    draw_label({stages[s].caption_column, ROW_STATUS_CAPTIONS, stages[s].caption, ATTR_CYAN});
    StatusText remaining;
    std::snprintf(remaining, sizeof remaining, "%s%4u ", kRemaining.c_str(), static_cast<unsigned>(c.remaining[s]));
    draw_label({stages[s].remaining_column, ROW_STATUS_VALUES, remaining, ATTR_CYAN_FIELD});
    StatusText totals;
    std::snprintf(totals, sizeof totals, "/%u(%u)", static_cast<unsigned>(c.starters[s]),
                  static_cast<unsigned>(c.absent[s]));
    draw_plain_label({stages[s].totals_column, ROW_STATUS_VALUES, totals});
  }
}

const std::string& Console::current_time_text() {
  const platform::TimeOfDay t = clock_.now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  time_text_ = text;
  return time_text_;
}

void Console::draw_clock() {
  static const std::string kCaption = platform::to_sjis("現在時刻");
  draw_label({70, ROW_STATUS_CAPTIONS, kCaption, ATTR_CYAN});
  draw_label({70, ROW_STATUS_VALUES, current_time_text(), ATTR_CYAN});
  clock_shown_ = true;
}

}  // namespace pivex
