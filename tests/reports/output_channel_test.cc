#include "reports/output_channel.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/sjis_text.h"
#include "report_fixture.h"

namespace pivex {
namespace {

using testing::ReportHarness;

int count_of(const std::string& haystack, std::string_view needle) {
  int n = 0;
  for (std::size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) ++n;
  return n;
}

struct ChannelTest : ::testing::Test {
  ChannelTest() {
    h.build();
  }
  StatusCode open(std::string destination, std::string_view title = "TITLE") {
    return out.output_open(destination, title);
  }
  int pauses() const { return count_of(h.t.output(), " Hit any key "); }
  std::string file(const std::string& name) const { return h.fx->files.contents(name); }

  ReportHarness h;
  OutputChannel out{h.ctx};
};

TEST_F(ChannelTest, DestinationIsComparedWholeInAnyLetterCase) {
  struct Case {
    const char* destination;
    OutputMode mode;
  };
  const Case cases[] = {
      {"crt", OutputMode::Screen}, {"Crt", OutputMode::Screen}, {"lpt", OutputMode::Printer},
      {"prn", OutputMode::Printer}, {"LPT1", OutputMode::File},  {"con", OutputMode::File},
      {"lpt:", OutputMode::File},   {"list.txt", OutputMode::File},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    OutputChannel channel(h.ctx);
    std::string destination = c.destination;
    ASSERT_EQ(channel.output_open(destination, ""), 0);
    EXPECT_EQ(channel.mode(), c.mode);
    ASSERT_EQ(channel.output_close(""), 0);
  }
  // File names keep the operator's spelling.
  EXPECT_TRUE(h.fx->files.exists("LPT1"));
  EXPECT_TRUE(h.fx->files.exists("con"));
  EXPECT_TRUE(h.fx->files.exists("list.txt"));
  EXPECT_FALSE(h.fx->files.exists("LIST.TXT"));
}

// ---- screen ------------------------------------------------------------------

TEST_F(ChannelTest, ThreeLineHeaderStartsTheDataOnRowFiveAndPausesAfterRow24) {
  h.t.keys(" ");
  ASSERT_EQ(open("CRT"), 0);
  out.output_header("H1\nH2\nH3");
  EXPECT_EQ(out.first_data_row(), 5);
  for (int i = 1; i <= 20; ++i) ASSERT_EQ(out.output_line("line " + std::to_string(i)), 0);
  // The twentieth line is on row 24, the last data row: the pause follows at once.
  EXPECT_EQ(pauses(), 1);
  const testing::ScreenModel s = h.t.screen();
  EXPECT_EQ(s.row_utf8(1), "TITLE");
  EXPECT_EQ(s.row_utf8(2), "H1");
  EXPECT_EQ(s.row_utf8(4), "H3");
  EXPECT_EQ(s.row_utf8(5), "line 1");
  EXPECT_EQ(s.row_utf8(24), "line 20");
  EXPECT_EQ(s.text_utf8(25, 1, 13), " Hit any key ");
  EXPECT_EQ(s.attribute(25, 1), 46);
  // That was the last line: the close shows nothing more (no key is left).
  EXPECT_EQ(out.output_close(""), 0);
  EXPECT_EQ(pauses(), 1);
  EXPECT_TRUE(h.t.io.all_keys_used());
}

TEST_F(ChannelTest, SectionThatFillsThePageIsFollowedByAHeaderOnlyPage) {
  h.t.keys("  ");
  ASSERT_EQ(open("CRT"), 0);
  out.output_header("H1\nH2\nH3");
  for (int i = 1; i <= 20; ++i) ASSERT_EQ(out.output_line("line " + std::to_string(i)), 0);
  ASSERT_EQ(out.output_section_end(), 0);
  EXPECT_EQ(pauses(), 2);
  const testing::ScreenModel s = h.t.screen();
  EXPECT_EQ(s.row_utf8(1), "TITLE");
  EXPECT_EQ(s.row_utf8(4), "H3");
  EXPECT_EQ(s.row_utf8(5), "");
  EXPECT_EQ(s.row_utf8(6), "");
  EXPECT_EQ(out.current_row(), 2);
  EXPECT_EQ(out.output_close(""), 0);
  EXPECT_TRUE(h.t.io.all_keys_used());
}

TEST_F(ChannelTest, SectionPagesRepeatTitleAndHeader) {
  h.t.keys("   ");
  ASSERT_EQ(open("CRT"), 0);
  out.output_header("HEAD");  // data rows 3 to 24: 22 lines a page
  for (int i = 1; i <= 23; ++i) ASSERT_EQ(out.output_line("line " + std::to_string(i)), 0);
  EXPECT_EQ(pauses(), 1);
  const testing::ScreenModel page2 = h.t.screen();
  EXPECT_EQ(page2.row_utf8(1), "TITLE");
  EXPECT_EQ(page2.row_utf8(2), "HEAD");
  EXPECT_EQ(page2.row_utf8(3), "line 23");
  EXPECT_EQ(page2.row_utf8(4), "");
  ASSERT_EQ(out.output_section_end(), 0);  // pause behind the short page
  out.output_header("NEXT");
  ASSERT_EQ(out.output_line("x"), 0);
  EXPECT_EQ(out.output_close("END"), 0);    // pause with the trailer
  EXPECT_EQ(pauses(), 3);
  EXPECT_EQ(h.t.screen().text_utf8(25, 1, 16), "END Hit any key ");
  EXPECT_TRUE(h.t.io.all_keys_used());
}

TEST_F(ChannelTest, EmptyReportOnScreenClosesWithoutPause) {
  ASSERT_EQ(open("CRT"), 0);
  EXPECT_EQ(out.output_section_end(), 0);
  EXPECT_EQ(out.output_close("trailer"), 0);
  EXPECT_EQ(pauses(), 0);
}

TEST_F(ChannelTest, StopKeysEndTheReportOtherKeysAreSwallowed) {
  struct Case {
    const char* keys;
    StatusCode second_line;
  };
  const Case cases[] = {{"<poll>x", 0}, {"<poll><esc>", ST_END}, {"<poll>q", ST_END}, {"<poll>Q", ST_END}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ReportHarness t;
    t.build();
    OutputChannel channel(t.ctx);
    std::string destination = "R.TXT";
    ASSERT_EQ(channel.output_open(destination, ""), 0);
    t.t.keys(c.keys);
    EXPECT_EQ(channel.output_line("one"), c.second_line);
    EXPECT_EQ(channel.output_line("two"), 0);
    ASSERT_EQ(channel.output_close(""), 0);
    EXPECT_EQ(t.fx->files.contents("R.TXT"), c.second_line == 0 ? "one\r\ntwo\r\n" : "two\r\n");
  }
}

TEST_F(ChannelTest, StopKeyAtThePauseEndsTheReport) {
  h.t.keys("<esc>");
  ASSERT_EQ(open("CRT"), 0);
  ASSERT_EQ(out.output_line("a"), 0);
  EXPECT_EQ(out.output_close(""), ST_END);
}

// ---- file --------------------------------------------------------------------

TEST_F(ChannelTest, FileHasTitleCrLfLinesAndSectionGaps) {
  ASSERT_EQ(open("report.txt"), 0);
  out.output_header("H1\nH2");
  ASSERT_EQ(out.output_line(platform::to_sjis("山田")), 0);
  ASSERT_EQ(out.output_section_end(), 0);
  ASSERT_EQ(out.output_close("END"), 0);
  EXPECT_EQ(file("report.txt"), "TITLE\r\n\r\nH1\r\nH2\r\n" + platform::to_sjis("山田") + "\r\n\r\nEND\r\n");
}

TEST_F(ChannelTest, EmptyReportFileHasOnlyTitleAndTrailer) {
  ASSERT_EQ(open("E.TXT"), 0);
  ASSERT_EQ(out.output_close("END"), 0);
  EXPECT_EQ(file("E.TXT"), "TITLE\r\n\r\nEND\r\n");
}

TEST_F(ChannelTest, ExistingFileIsOverwrittenOnlyAfterYes) {
  h.fx->files.set("OLD.TXT", "old");
  h.t.keys("<cr>");  // the answer starts as No
  EXPECT_EQ(open("OLD.TXT"), E_WRITE);
  EXPECT_EQ(h.t.screen().text_utf8(20, 10, 17), "重ね書きしますか ");
  EXPECT_EQ(file("OLD.TXT"), "old");
  EXPECT_EQ(h.t.screen().row_utf8(22), "");  // refused without a message

  OutputChannel again(h.ctx);
  h.t.keys("y<cr>");
  std::string destination = "OLD.TXT";
  ASSERT_EQ(again.output_open(destination, ""), 0);
  ASSERT_EQ(again.output_line("new"), 0);
  ASSERT_EQ(again.output_close(""), 0);
  EXPECT_EQ(file("OLD.TXT"), "new\r\n");
}

TEST_F(ChannelTest, UnwritableFileShowsTheWriteError) {
  h.fx->files.fail_open(EACCES);
  h.t.keys(" ");
  EXPECT_EQ(open("LOCKED.TXT"), E_WRITE);
  EXPECT_NE(h.t.screen().row_utf8(22).find("書込みファイルのエラー"), std::string::npos);
  EXPECT_TRUE(h.t.io.all_keys_used());
}

TEST_F(ChannelTest, RunDataFileIsNeverAReportFile) {
  ASSERT_EQ(h.fx->settings.run_data_name, "RUN_DATA");
  const std::string before = file("RUN_DATA");
  const std::string intent_before = file("RUN_DATA.intent");
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(intent_before.empty());
  for (const char* name : {"RUN_DATA", "./RUN_DATA", "RUN_DATA.intent", "./RUN_DATA.intent"}) {
    SCOPED_TRACE(name);
    OutputChannel channel(h.ctx);
    // Were the overwrite question asked, "y<cr>" would answer it.
    h.t.keys("y<cr>");
    std::string destination = name;
    EXPECT_EQ(channel.output_open(destination, "TITLE"), E_WRITE);
    EXPECT_NE(h.t.screen().row_utf8(22).find("書込みファイルのエラー"), std::string::npos);
    EXPECT_EQ(h.t.screen().row_utf8(20), "");  // no overwrite question
    EXPECT_EQ(file("RUN_DATA"), before);
    EXPECT_EQ(file("RUN_DATA.intent"), intent_before);
  }
}

// Another name of the run data file (a hard link here; the real disk's links
// and spellings in the file tests) is the run data file too.
TEST_F(ChannelTest, AnotherNameOfTheRunDataFileIsNeverAReportFile) {
  const std::string before = file("RUN_DATA");
  ASSERT_TRUE(h.fx->files.link("RUN_DATA", "EVENT.TXT"));
  OutputChannel channel(h.ctx);
  h.t.keys("y<cr>");
  std::string destination = "EVENT.TXT";
  EXPECT_EQ(channel.output_open(destination, "TITLE"), E_WRITE);
  EXPECT_NE(h.t.screen().row_utf8(22).find("書込みファイルのエラー"), std::string::npos);
  EXPECT_EQ(file("RUN_DATA"), before);
  EXPECT_EQ(file("EVENT.TXT"), before);
}

// A report goes into a file of its own and takes the destination's name
// only when whole: a failed one leaves the old report as it was, and no
// temporary file either way.
TEST_F(ChannelTest, ReportFileIsPutInPlaceOnlyWhenWhole) {
  h.fx->files.set("LIST.TXT", "old report\r\n");
  const std::size_t files_before = h.fx->files.file_size("LIST.TXT");
  h.t.keys("y<cr>");
  ASSERT_EQ(open("LIST.TXT"), 0);
  ASSERT_EQ(out.output_line("first line"), 0);
  EXPECT_EQ(file("LIST.TXT"), "old report\r\n") << "nothing is seen before the report is whole";
  h.fx->files.fail_write_after(0, 3);
  h.t.keys(" ");
  EXPECT_EQ(out.output_close(""), E_WRITE);
  EXPECT_EQ(file("LIST.TXT"), "old report\r\n");
  EXPECT_EQ(static_cast<std::size_t>(h.fx->files.file_size("LIST.TXT")), files_before);
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(h.fx->files.exists("LIST.TXT.tmp" + std::to_string(n)));

  // A sync that fails is a failed report as well.
  OutputChannel synced(h.ctx);
  h.t.keys("y<cr>");
  std::string destination = "LIST.TXT";
  ASSERT_EQ(synced.output_open(destination, ""), 0);
  h.fx->files.fail_sync_after(0);
  h.t.keys(" ");
  EXPECT_EQ(synced.output_close(""), E_WRITE);
  EXPECT_EQ(file("LIST.TXT"), "old report\r\n");

  OutputChannel whole(h.ctx);
  h.t.keys("y<cr>");
  ASSERT_EQ(whole.output_open(destination, ""), 0);
  ASSERT_EQ(whole.output_line("new"), 0);
  ASSERT_EQ(whole.output_close(""), 0);
  EXPECT_EQ(file("LIST.TXT"), "new\r\n");
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(h.fx->files.exists("LIST.TXT.tmp" + std::to_string(n)));
}

TEST_F(ChannelTest, ReportThatDidNotReachTheDiskIsNotReportedAsWritten) {
  ASSERT_EQ(open("FULL.TXT"), 0);
  ASSERT_EQ(out.output_line("line"), 0);
  h.fx->files.fail_write_after(0, 3);
  h.t.keys(" ");
  EXPECT_EQ(out.output_close(""), E_WRITE);
  EXPECT_NE(h.t.screen().row_utf8(22).find("書込みファイルのエラー"), std::string::npos);
}

TEST_F(ChannelTest, OverlongTextsAreCutAtACharacterBoundary) {
  std::string kanji;
  for (int i = 0; i < 200; ++i) kanji += platform::to_sjis("山");
  ASSERT_EQ(open("CUT.TXT", kanji), 0);
  ASSERT_EQ(out.output_line("A" + kanji), 0);
  ASSERT_EQ(out.output_close(""), 0);
  // Title: 79 bytes hold 39 characters; line: 255 bytes hold "A" and 127.
  EXPECT_EQ(file("CUT.TXT"), kanji.substr(0, 78) + "\r\n\r\nA" + kanji.substr(0, 254) + "\r\n");
}

// ---- printer -----------------------------------------------------------------

TEST_F(ChannelTest, PrinterGetsSetupKanjiFramingCrLfSectionEndAndFormFeed) {
  ASSERT_EQ(open("prn", "T"), 0);
  out.output_header(platform::to_sjis("あ\nB"));
  ASSERT_EQ(out.output_section_end(), 0);
  ASSERT_EQ(out.output_close("Z"), 0);
  const std::string setup = "\x1B\x40\x1B\x4D\x1B\x20\x01\x1C\x53\x04\x04\x1B\x6C\x02";
  EXPECT_EQ(h.port.bytes, setup + "T\r\n\r\n" + "\x1C\x26\x24\x22\x1C\x2E\r\nB\r\n" + "\r\n\n\n" + "Z\r\n\x0C");
  EXPECT_EQ(h.port.jobs_ended, 1u);
}

}  // namespace
}  // namespace pivex
