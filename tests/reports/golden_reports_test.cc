// Every report of the participant and registration menus, run through its
// menu handler with the operator's keys, written to a file and compared with
// the pinned file of tests/fixtures/reports. With PIVEX_UPDATE_GOLDEN=1 in the
// environment the files are written anew instead (review them, then commit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "reports/report_menu_handlers.h"
#include "report_fixture.h"
#include "support/golden_file.h"

namespace pivex {
namespace {

using testing::ReportHarness;

std::string golden_path(const std::string& name) {
  return std::string(PIVEX_SOURCE_DIR) + "/tests/fixtures/reports/" + name;
}

void check_golden(const std::string& name, const std::string& actual) {
  const std::string path = golden_path(name);
  std::string expected;
  if (testing::golden_expected(path, actual, expected)) {
    EXPECT_EQ(actual, expected) << "report differs from " << path;
  }
}

struct GoldenReport {
  const char* golden;       // file in tests/fixtures/reports
  StatusCode (*handler)(Context&);
  const char* selector;     // typed at the class prompt; null: no class prompt
};

const GoldenReport kReports[] = {
    {"participant_list.txt", handle_participant_list, "all"},
    {"two_stage_list.txt", handle_two_stage_list, "all"},
    {"flash_list.txt", handle_flash_list, "all"},
    {"romaji_list.txt", handle_romaji_list, "all"},
    {"award_list.txt", handle_award_list, "all"},
    {"award_list2.txt", handle_award_list2, "all"},
    {"not_returned.txt", handle_not_returned, nullptr},
    {"finish_times_pre.txt", handle_finish_times, "pre"},
    {"finish_times_final.txt", handle_finish_times, "final"},
    {"finish_times_m21.txt", handle_finish_times, "m21"},
    {"class_export.txt", handle_class_export, nullptr},
    {"entry_export.txt", handle_entry_export, "all"},
    {"entry_export_pre.txt", handle_entry_export, "pre"},
    {"full_entry_export.txt", handle_full_entry_export, "all"},
    {"start_list_pre.txt", handle_pre_start_list, "pre"},
    {"start_list_final.txt", handle_final_start_list, "final"},
};

TEST(GoldenReports, EveryReportOfTheParticipantAndRegistrationMenus) {
  for (const GoldenReport& report : kReports) {
    SCOPED_TRACE(report.golden);
    ReportHarness h;
    h.build();
    // Class prompt (emptied with Ctrl-K, then typed), output name, confirmation.
    std::string keys;
    if (report.selector != nullptr) keys += std::string("<c-k>") + report.selector + "<cr>";
    keys += "<c-k>OUT.TXT<cr><cr>";
    h.t.keys(keys);
    EXPECT_EQ(report.handler(h.ctx), 0);
    EXPECT_TRUE(h.t.io.all_keys_used());
    ASSERT_TRUE(h.fx->files.exists("OUT.TXT"));
    check_golden(report.golden, h.fx->files.contents("OUT.TXT"));
  }
}

}  // namespace
}  // namespace pivex
