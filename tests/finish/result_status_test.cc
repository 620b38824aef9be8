// The result-status panel on its own: keys in, the stage's StageResult and
// the panel's picture out.
#include "finish/result_status.h"

#include <gtest/gtest.h>

#include "core/context.h"
#include "store/event.h"
#include "support/console_double.h"
#include "support/screen_rig.h"

namespace pivex::testing {
namespace {

constexpr TimeValue kTime = 2730;  // a finished stage: 45:30

struct PanelCase {
  const char* what;
  std::uint8_t status;  // before
  TimeValue elapsed;
  const char* keys;
  StatusCode result;
  std::uint8_t status_after;
  TimeValue elapsed_after;
  int bells;  // rung by the panel
};

TEST(ResultStatusPanelTest, KeysSelectionsAndForbiddenPairs) {
  const PanelCase cases[] = {
      {"HELP in and out", STATUS_RECORDED, kTime, "<help>", 0, STATUS_RECORDED, kTime, 0},
      {"TAB leaves too", STATUS_RECORDED | STATUS_PENALTY, MARK_PENALTY + 2, "<tab>", 0,
       STATUS_RECORDED | STATUS_PENALTY, MARK_PENALTY + 2, 0},
      {"DNS by CR", STATUS_RECORDED, kTime, "<down><down><cr>", 0, STATUS_RECORDED | STATUS_DNS,
       MARK_DNS, 0},
      {"DNF refused while DNQ", STATUS_DNQ, MARK_DNQ, "<down><cr><help>", 0, STATUS_DNQ, MARK_DNQ, 1},
      {"penalty 3", 0, kTime, "3<cr>", 0, STATUS_PENALTY, MARK_PENALTY + 3, 0},
      {"penalty 99", 0, kTime, "99<cr>", 0, STATUS_PENALTY, MARK_PENALTY + 99, 0},
      {"penalty refused while DNS", STATUS_DNS, MARK_DNS, "3<cr><help>", 0, STATUS_DNS, MARK_DNS, 1},
      {"penalty 0 stays open", STATUS_PENALTY, MARK_PENALTY + 4, "0<cr><help>", 0, 0,
       MARK_PENALTY + 4, 0},
      {"penalty 100 refused", 0, kTime, "100<cr><help>", 0, 0, kTime, 1},
      {"penalty -5 refused", STATUS_PENALTY, MARK_PENALTY + 2, "-5<cr><help>", 0, STATUS_PENALTY,
       MARK_PENALTY + 2, 1},
      {"clearing DNF keeps the mark", STATUS_RECORDED | STATUS_DNF, MARK_DNF, "<down><cr>", 0,
       STATUS_RECORDED, MARK_DNF, 0},
      {"reference with DNF", STATUS_DNF, MARK_DNF, "<down><down><down><down><cr>", 0,
       STATUS_DNF | STATUS_REFERENCE, MARK_DNF, 0},
      {"DNS refused with reference", STATUS_REFERENCE, kTime, "<down><down><cr><help>", 0,
       STATUS_REFERENCE, kTime, 1},
      {"DNQ refused with penalty", STATUS_PENALTY, MARK_PENALTY + 1, "<down><down><down><cr><help>", 0,
       STATUS_PENALTY, MARK_PENALTY + 1, 1},
      {"cancel answered no", STATUS_DNS, MARK_DNS, "<up><cr>n<cr><help>", 0, STATUS_DNS, MARK_DNS, 0},
      {"cancel answered ESC", STATUS_DNS, MARK_DNS, "<up><cr><esc><help>", 0, STATUS_DNS, MARK_DNS, 0},
      {"cancel confirmed", STATUS_DNS | STATUS_RECORDED, MARK_DNS, "<up><cr>y<cr>", ST_CANCEL,
       STATUS_DNS | STATUS_RECORDED, MARK_DNS, 0},
      {"down from cancel wraps", 0, kTime, "<up><down>5<cr>", 0, STATUS_PENALTY, MARK_PENALTY + 5, 0},
      {"unusable key", 0, kTime, "<down>x<help>", 0, 0, kTime, 1},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenRig rig;
    TestConsole& t = rig.t;
    Context& ctx = rig.ctx;
    StageResult part;
    part.status = c.status;
    part.elapsed = c.elapsed;
    t.keys(c.keys);
    EXPECT_EQ(result_status_panel(ctx, part), c.result);
    EXPECT_TRUE(t.io.all_keys_used());
    EXPECT_EQ(part.status, c.status_after);
    EXPECT_EQ(part.elapsed, c.elapsed_after);
    EXPECT_EQ(t.screen().bells(), c.bells);
  }
}

TEST(ResultStatusPanelTest, PictureShowsCountsSelectionsAndTheCurrentRow) {
  ScreenRig rig;
  TestConsole& t = rig.t;
  Context& ctx = rig.ctx;
  StageResult part;
  part.status = STATUS_PENALTY | STATUS_REFERENCE;
  part.elapsed = MARK_PENALTY + 100;
  show_result_status(ctx, part);
  ScreenModel screen = t.screen();
  EXPECT_EQ(screen.text_utf8(10, 60, 4), "ｘｘ");
  EXPECT_EQ(screen.attribute(10, 60), 41);
  EXPECT_EQ(screen.text_utf8(14, 48, 12), " 参考記録   ");
  EXPECT_EQ(screen.attribute(14, 49), 41);
  EXPECT_EQ(screen.attribute(11, 49), 0);

  reset_status_display(ctx);
  screen = t.screen();
  EXPECT_EQ(screen.text_utf8(10, 60, 6), "      ");
  EXPECT_EQ(screen.attribute(14, 49), 0);

  // The panel waits on the cancel row (↑ from the penalty row): cyan field.
  part = StageResult{};
  part.elapsed = kTime;
  t.keys("3<cr>");
  result_status_panel(ctx, part);
  screen = t.screen();
  EXPECT_EQ(screen.text_utf8(10, 60, 2), "３");
  EXPECT_EQ(screen.attribute(10, 60), 41);
  t.keys("<up>");
  EXPECT_THROW(result_status_panel(ctx, part), KeyScriptExhausted);
  screen = t.screen();
  EXPECT_EQ(screen.text_utf8(16, 48, 9), " 取消し  ");
  EXPECT_EQ(screen.attribute(16, 49), 46);
}

TEST(ResultStatusPanelTest, CancelClearsTheResultButKeepsStartAndPlaceMarks) {
  Event event;
  Context ctx;
  ctx.event = &event;
  StageResult part;
  part.status = STATUS_RECORDED | STATUS_DNS | STATUS_PLACE_FIXED | STATUS_NO_START;
  part.finish = MARK_DNS;
  part.elapsed = MARK_DNS;
  part.start = 3600;
  event.slot(5).status[STAGE_FINAL] = part.status;
  event.slot(5).finish[STAGE_FINAL] = MARK_DNS;
  cancel_result(ctx, 5, part, STAGE_FINAL);
  EXPECT_EQ(part.status, STATUS_PLACE_FIXED | STATUS_NO_START);
  EXPECT_EQ(part.finish, 0);
  EXPECT_EQ(part.elapsed, 0);
  EXPECT_EQ(part.start, 3600);
  EXPECT_EQ(event.slot(5).status[STAGE_FINAL], part.status);
  EXPECT_EQ(event.slot(5).finish[STAGE_FINAL], 0);
  EXPECT_EQ(event.slot(5).status[STAGE_PRE], 0);
}

}  // namespace
}  // namespace pivex::testing
