// Flash tickets of committed results, ESC/P and PR201 forms.
#include <gtest/gtest.h>

#include <string>

#include "card_test_event.h"
#include "printing/card_layouts.h"
#include "printing/control_cards.h"

namespace pivex {
namespace {

using testing::CardRig;
using testing::kM21;

constexpr TimeValue kTen = 3600;  // 10:00:00 with base hour 9

StageResult timed(TimeValue elapsed) {
  StageResult r;
  r.class_index = kM21;
  r.status = STATUS_RECORDED;
  r.start = kTen;
  r.finish = static_cast<TimeValue>(kTen + elapsed);
  r.elapsed = elapsed;
  return r;
}

StageResult marked(std::uint8_t status, TimeValue mark) {
  StageResult r;
  r.class_index = kM21;
  r.status = static_cast<std::uint8_t>(STATUS_RECORDED | status);
  r.start = kTen;
  r.finish = mark;
  r.elapsed = mark;
  return r;
}

std::string jis(const char* utf8) {
  std::string out;
  sjis_to_jis(out, platform::to_sjis(utf8));
  return out;
}

// One golden per printer type and option set, holding the tickets of a
// short time, a time with hours, a penalty of 12 and an absent runner.
TEST(FlashTicket, GoldenTicketsOfEachFormAndOption) {
  struct Case {
    const char* type;  // -P value
    bool show_times;   // -L
    const char* golden;
  };
  const Case cases[] = {
      {"ESCP", false, "flash_escp.bin"},       {"ESCP", true, "flash_escp_times.bin"},
      {"ESCPA4", false, "flash_escp_a4.bin"},  {"PR201", false, "flash_pr201.bin"},
      {"PR201", true, "flash_pr201_times.bin"}, {"PR201A4", false, "flash_pr201_a4.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    CardRig rig({"12,山田 太郎,やまだ たろう,M21,10:00,25,東京ＯＬＣ,東京"});
    ASSERT_EQ(set_printer_type(rig.fx->settings.printer, c.type), ST_OK);
    rig.fx->settings.flash_show_times = c.show_times;
    ASSERT_TRUE(rig.fx->read(12));
    for (const StageResult& r : {timed(5 * 60 + 7), timed(3600 + 23 * 60 + 45),
                                 marked(STATUS_PENALTY, MARK_PENALTY + 12), marked(STATUS_DNS, MARK_DNS)}) {
      EXPECT_EQ(print_flash_ticket(rig.ctx, r), ST_OK);
    }
    EXPECT_EQ(rig.port.jobs_ended, 4u);  // one printout per ticket
    testing::expect_golden(c.golden, rig.port.bytes);
  }
}

// A PR201 writes kanji across the line (ESC K), for vertical reading (ESC t)
// or one-byte characters (ESC H), one mode at a time: after the space of a
// name (or a one-byte character of a club) the ticket goes on in vertical
// writing, and its head is the only ESC K.
TEST(FlashTicket, Pr201TicketStaysVerticalAfterAOneByteCharacter) {
  CardRig rig({"12,山田 太郎,やまだ たろう,M21,10:00,25,京葉OLC,東京"});
  ASSERT_EQ(set_printer_type(rig.fx->settings.printer, "PR201"), ST_OK);
  ASSERT_TRUE(rig.fx->read(12));
  ASSERT_EQ(print_flash_ticket(rig.ctx, timed(5 * 60 + 7)), ST_OK);
  const std::string& b = rig.port.bytes;
  EXPECT_NE(b.find(jis("山田") + "\x1BH \x1Bt" + jis("太郎")), std::string::npos);
  EXPECT_NE(b.find(jis("京葉") + "\x1BHOLC\x1Bt\x1BH"), std::string::npos);
  EXPECT_EQ(b.find("\x1BK"), b.rfind("\x1BK"));
}

TEST(FlashTicket, TimeOfFiveMinutesSeven) {
  CardRig rig({"12,山田,やまだ,M21,10:00,25,,東京"});
  ASSERT_TRUE(rig.fx->read(12));
  ASSERT_EQ(print_flash_ticket(rig.ctx, timed(5 * 60 + 7)), ST_OK);
  const std::string want = "\x21\x21\x1C\x44\x23\x30\x23\x35" + jis("分") + "\x1C\x44\x23\x30\x23\x37" + jis("秒");
  EXPECT_NE(rig.port.bytes.find(want), std::string::npos);
}

TEST(FlashTicket, ResultsWithoutATimeOfTheirOwn) {
  // A mark with no DNS, DNQ, DNF or penalty status, and a value no stored
  // time gives (ten hours), show the blank time: full-width dashes in the
  // digit places, the units kept. A penalty count above 99 shows crosses.
  const std::string dashes = jis("－－");
  struct Case {
    const char* what;
    const char* type;
    StageResult result;
    std::string want;
  };
  const Case cases[] = {
      {"ESC/P void mark", "ESCP", marked(0, MARK_VOID),
       "\x21\x21\x1C\x44" + dashes + jis("分") + "\x1C\x44" + dashes + jis("秒") + "\x21\x21\x21\x21"},
      {"ESC/P ten hours", "ESCP", timed(36000),
       "\x21\x21\x1C\x44" + dashes + jis("分") + "\x1C\x44" + dashes + jis("秒") + "\x21\x21\x21\x21"},
      {"PR201 no time", "PR201", marked(0, MARK_NONE),
       "\x21\x21\x1B\x68\x31\x1B\x71" + dashes + jis("分") + "\x1B\x71" + dashes + jis("秒") + "\x1B\x68\x30"},
      {"ESC/P penalty 150", "ESCP", marked(STATUS_PENALTY, MARK_PENALTY + 150),
       jis("　ペナ") + "\x1C\x44" + jis("ｘｘ") + "\x21\x21\x21\x21"},
      {"PR201 penalty 12", "PR201", marked(STATUS_PENALTY, MARK_PENALTY + 12),
       jis("　ペナ") + "\x23\x31\x23\x32\x21\x21"},
      {"DNQ", "ESCP", marked(STATUS_DNQ, MARK_DNQ), jis("＝失格＝")},
      {"DNF", "PR201", marked(STATUS_DNF, MARK_DNF), jis("＝棄権＝")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardRig rig({"12,山田,やまだ,M21,10:00,25,,東京"});
    ASSERT_EQ(set_printer_type(rig.fx->settings.printer, c.type), ST_OK);
    ASSERT_TRUE(rig.fx->read(12));
    ASSERT_EQ(print_flash_ticket(rig.ctx, c.result), ST_OK);
    EXPECT_NE(rig.port.bytes.find(c.want), std::string::npos);
  }
}

TEST(FlashTicket, NoPrinterTypePrintsNothing) {
  CardRig rig({"12,山田,やまだ,M21,10:00,25,,東京"});
  ASSERT_EQ(set_printer_type(rig.fx->settings.printer, "-"), ST_OK);
  ASSERT_TRUE(rig.fx->read(12));
  EXPECT_EQ(print_flash_ticket(rig.ctx, timed(60)), ST_OK);
  EXPECT_EQ(rig.port.bytes, "");
}

}  // namespace
}  // namespace pivex
