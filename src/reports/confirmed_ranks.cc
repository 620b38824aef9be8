// The confirmed-rank screen (クラス別確定順位一覧): per class of one stage the
// starters, the fixed places (or "Fix" when the class is complete), and the
// DNS, DNQ and still-out counts. Fifteen classes fill the first column (rows
// 6 to 20); the next fifteen go to the second column under the heading at
// column 42. A stage with more than thirty classes is shown in pages of
// thirty, a key leading from one page to the next.
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/sjis_text.h"
#include "reports/report_drivers.h"
#include "reports/report_prompts.h"
#include "timeutil/format_text.h"
#include "results/class_ranking.h"
#include "store/event_store.h"
#include "store/class_selector.h"

namespace pivex {
namespace {

constexpr int kFirstRow = 6;
constexpr int kRowsPerColumn = 15;
constexpr int kColumns[] = {2, 41};  // each line starts one column before its heading
constexpr int kPerPage = kRowsPerColumn * 2;

std::string rank_line(const Event& event, int index) {
  const ClassRecord& cls = event.cls(index);
  const ClassOutcomes counts = count_class_outcomes(event, index);
  const std::string fixed = (cls.flags & CLASS_COMPLETE) ? std::string("Fix") : format_text("%d", cls.ranked_count);
  return format_text("%-10s %-4d %-4s %-4d %-4d %-4d", std::string(class_name(cls)).c_str(), cls.starter_count,
                     fixed.c_str(), counts.dns, counts.dnq, counts.not_returned);
}

void draw_page_frame(Context& ctx, std::uint8_t stage) {
  static const std::string kPreTitle = platform::to_sjis("－ クラス別確定順位<予選> －");
  static const std::string kFinalTitle = platform::to_sjis("－ クラス別確定順位<決勝> －");
  static const std::string kHeading = platform::to_sjis("クラス    出場 確定 欠席 失格 未帰還");
  Console& con = *ctx.console;
  con.clear_screen();
  con.draw_title_line();
  con.draw_label({24, 2, stage == SEL_PRE ? kPreTitle : kFinalTitle, 42});
  con.draw_clock();
  con.draw_processed_time(*ctx.event);
  con.draw_stage_counts(*ctx.event);
  con.draw_plain_label({3, 4, kHeading});
  con.draw_plain_label({42, 4, kHeading});
}

}  // namespace

StatusCode show_confirmed_ranks(Context& ctx, std::uint8_t stage) {
  static const std::string kBack = platform::to_sjis("任意のキーで戻ります ");
  const Event& event = *ctx.event;
  Console& con = *ctx.console;
  const bool want_final = stage == SEL_FINAL;
  std::vector<int> classes;
  for (int i = 1; i <= MAX_CLASSES && !event.cls(i).is_end(); ++i) {
    const ClassRecord& cls = event.cls(i);
    if (!cls.is_free() && cls.is_final() == want_final) classes.push_back(i);
  }
  std::size_t shown = 0;
  do {
    draw_page_frame(ctx, stage);
    for (int k = 0; k < kPerPage && shown < classes.size(); ++k, ++shown) {
      con.move_to(kFirstRow + k % kRowsPerColumn, kColumns[k / kRowsPerColumn]);
      con.write(rank_line(event, classes[shown]));
    }
    con.draw_plain_label({25, 21, kBack});
    const KeyCode key = con.read_key_fresh();
    if (key == KEY_ESC) break;
  } while (shown < classes.size());
  return 0;
}

StatusCode confirmed_rank_list(Context& ctx) {
  for (;;) {
    const char* selector = prompt_class_selector(ctx, FILTER_ANY);
    if (selector == nullptr) return E_CLASS_KIND;
    if (std::strcmp(selector, "PRE") == 0) return show_confirmed_ranks(ctx, SEL_PRE);
    if (std::strcmp(selector, "FINAL") == 0) return show_confirmed_ranks(ctx, SEL_FINAL);
    ctx.console->show_error(E_CLASS_KIND);
  }
}

}  // namespace pivex
