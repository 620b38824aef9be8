// An ESC/P ticket line is printed whole and in place: built by the printer
// layer for class names and clubs of every length and read as the printer
// reads it, all its characters stand on the ticket's one line, inside the
// 8-inch line; a club that would pass the end of the line is printed in
// condensed kanji rather than carried over to the far left.
#include <gtest/gtest.h>

#include <string>

#include "platform/sjis_text.h"
#include "printing/card_layouts.h"
#include "printing/printer.h"
#include "printout/printer_stream.h"

namespace pivex {
namespace {

using namespace std::string_literals;

struct TicketCase {
  const char* what;
  const char* type;  // -P value
  bool blank;        // a blank ticket, else a flash ticket with a time of hours
  const char* class_name;
  const char* club;  // UTF-8
  bool condensed;    // the club in condensed kanji
};

class TicketLine : public ::testing::TestWithParam<TicketCase> {};

TEST_P(TicketLine, IsPrintedWholeAndInPlace) {
  const TicketCase& c = GetParam();
  PrinterSettings settings;
  ASSERT_EQ(set_printer_type(settings, c.type), ST_OK);
  const std::string name = platform::to_sjis("山田太郎花子");
  const std::string club = platform::to_sjis(c.club);
  CardText card;
  card.class_name = c.class_name;
  card.name = name;
  card.club = club;
  std::string bytes = "\x1B@\x1BP\x1CS\x01\x01\x1B \x00\x1B" "D\x32\x4A\x00"s;  // the ticket set-up
  const std::size_t start = bytes.size();
  if (c.blank) {
    build_blank_ticket(bytes, card, settings);
  } else {
    StageResult r;
    r.status = STATUS_RECORDED;
    r.elapsed = 2 * 3600 + 34 * 60 + 56;
    build_escp_flash_ticket(bytes, card, r, 9, false, settings);
  }
  const bool condensed = bytes.find("\x1C\x0F", start) != std::string::npos;
  EXPECT_EQ(condensed, c.condensed);

  const printout::PrintedJob job = printout::interpret_stream(bytes, printout::Paper{});
  ASSERT_FALSE(job.pages.empty());
  const auto& texts = job.pages[0].texts;
  ASSERT_FALSE(texts.empty());
  const int line_bottom = texts.front().bottom;
  const int left = (printout::Paper{}.width - printout::PRINTABLE_WIDTH) / 2;
  std::string club_printed;
  for (const printout::PlacedText& t : texts) {
    if (t.bottom != line_bottom) break;  // the cut line below
    EXPECT_GE(t.x, left) << t.text;
    EXPECT_LE(t.x - left + t.advance, printout::PRINTABLE_WIDTH) << t.text;
    club_printed += t.text;
  }
  EXPECT_NE(club_printed.find(c.club), std::string::npos) << club_printed;
}

const TicketCase kTickets[] = {
    {"a club of 5 characters", "ESCP", false, "M21", "東京ＯＬＣ", false},
    {"a club of 7 characters fits at full width", "ESCP", false, "M21A", "東京ＯＬクラブ", false},
    {"a club of 7 characters after a class name of 9", "ESCP", false, "W21ELITE1", "東京ＯＬクラブ", true},
    {"a club of 12 characters", "ESCP", false, "M21", "東京大学オリエンテーリ", true},
    {"a club with one-byte characters", "ESCP", false, "M21A", "京葉OLC横浜OLC", false},
    {"the A4 layout, a club of 10 characters", "ESCPA4", false, "M21", "東京大学ＯＬクラブ", false},
    {"a blank ticket, a club of 7 characters", "ESCP", true, "M21A", "東京ＯＬクラブ", false},
    {"a blank ticket, a club of 11 characters", "ESCP", true, "M21", "東京大学オリエンテ部", true},
};

INSTANTIATE_TEST_SUITE_P(Clubs, TicketLine, ::testing::ValuesIn(kTickets),
                         [](const ::testing::TestParamInfo<TicketCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace pivex
