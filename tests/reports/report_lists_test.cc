// Cases of the lists beyond the pinned reports: deleted entries, an event in
// which everybody has returned, free class records.
#include <gtest/gtest.h>

#include "platform/sjis_text.h"
#include "reports/award_lists.h"
#include "reports/exports.h"
#include "reports/output_channel.h"
#include "reports/report_menu_handlers.h"
#include "reports/result_lists.h"
#include "report_fixture.h"

namespace pivex {
namespace {

using testing::ReportHarness;

// Runs `body` with an output channel on the file OUT.TXT; returns the file.
template <typename Body>
std::string report_file(ReportHarness& h, Body body) {
  h.fx->files.remove("OUT.TXT");
  OutputChannel out(h.ctx);
  std::string name = "OUT.TXT";
  EXPECT_EQ(out.output_open(name, ""), 0);
  ReportRun run{h.ctx, out};
  body(run);
  EXPECT_EQ(out.output_close(""), 0);
  return h.fx->files.contents("OUT.TXT");
}

void delete_entry(testing::EventFixture& fx, std::uint16_t number) {
  ASSERT_TRUE(fx.read(number));
  fx.event.current_record.entry_number = ENTRY_DELETED;
  ASSERT_EQ(fx.run_data->write_entry_record(), 0);
}

TEST(ReportLists, DeletedEntriesAreInNoList) {
  ReportHarness h;
  h.build();
  delete_entry(*h.fx, 110);  // still out in M21
  delete_entry(*h.fx, 101);  // a finisher
  ASSERT_EQ(h.fx->reload(), 0);
  h.bind();
  const std::string not_returned = report_file(h, [](ReportRun& run) { format_not_returned(run); });
  EXPECT_EQ(not_returned.find("[110"), std::string::npos);
  EXPECT_EQ(not_returned.find("\r\n\r\n"), std::string::npos);  // no empty line for it
  EXPECT_NE(not_returned.find("[202"), std::string::npos);
  const std::string exported = report_file(h, [](ReportRun& run) {
    for (std::uint16_t slot = 1; slot <= 20; ++slot) export_full_entries(run, slot);
  });
  EXPECT_EQ(exported.find("#0101,"), std::string::npos);
  EXPECT_EQ(exported.find("#0110,"), std::string::npos);
  EXPECT_NE(exported.find("#0102,"), std::string::npos);
  const std::string flash = report_file(h, [](ReportRun& run) { format_flash_list(run, 1); });
  EXPECT_EQ(flash.find(platform::to_sjis("山田 太郎")), std::string::npos);
  EXPECT_NE(flash.find(platform::to_sjis("服部 純")), std::string::npos);
}

TEST(ReportLists, NobodyOutGivesTheNoneLine) {
  ReportHarness h;
  ASSERT_EQ(h.fx->create({"&BASE_TIME=9", "@M21,*,1,1:30"},
                         {"101,山田 太郎,やまだ　たろう,M21,9:30,25,東京,東京", "102,服部 純,はっとり,M21,,31,千葉"}),
            0);
  testing::finish_pre(*h.fx, 101, testing::at(10, 0));
  ASSERT_EQ(h.fx->reload(), 0);
  h.bind();
  h.t.keys("<c-k>OUT.TXT<cr><cr>");
  ASSERT_EQ(handle_not_returned(h.ctx), 0);
  // 102 came without a start time: it is not out, and there is no final.
  EXPECT_EQ(h.fx->files.contents("OUT.TXT"),
            platform::to_sjis("未入力者　リスト\r\n\r\n  ** 無し **\r\n．．以上．．\r\n"));
}

TEST(ReportLists, FreeClassRecordsAreSkipped) {
  ReportHarness h;
  h.build();
  h.fx->event.cls(5).name[0] = static_cast<char>(CLASS_NAME_FREE);  // M35
  const std::string classes = report_file(h, [](ReportRun& run) { export_classes(run); });
  EXPECT_EQ(classes.find("M35"), std::string::npos);
  EXPECT_EQ(classes.find("\xFF"), std::string::npos);
  EXPECT_NE(classes.find("@W50,,1,1:00\r\n"), std::string::npos);
  h.t.keys("<c-k>all<cr><c-k>S.TXT<cr><cr>");
  ASSERT_EQ(handle_pre_start_list(h.ctx), 0);
  const std::string starts = h.fx->files.contents("S.TXT");
  EXPECT_EQ(starts.find("[ 301]"), std::string::npos);
  EXPECT_NE(starts.find("[ 401]"), std::string::npos);
}

TEST(ReportLists, StartListForAStageCodeEndsOnlyTheSection) {
  ReportHarness h;
  h.build();
  for (std::uint16_t code : {0, 252, 253, 255}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(report_file(h, [code](ReportRun& run) { format_start_list(run, code); }), "\r\n");
  }
}

}  // namespace
}  // namespace pivex
