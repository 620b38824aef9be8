// Control card jobs: card form, A4 sheets, 8x10 continuous paper and blank
// tickets, with the pending row across classes and the ESC cancel.
#include <gtest/gtest.h>

#include <string>

#include "card_test_event.h"
#include "printing/card_layouts.h"
#include "printing/control_cards.h"

namespace pivex {
namespace {

using namespace std::string_literals;
using testing::CardRig;
using testing::kB;
using testing::kM21;
using testing::kM21EOpen1;
using testing::kW21Elt;
using testing::numbered_entries;

// Runs a card job as the card menu does: set-up, the classes, finish.
std::vector<StatusCode> run_job(CardRig& rig, StatusCode (*job)(Context&, std::uint16_t),
                                const std::vector<int>& classes) {
  std::vector<StatusCode> results;
  EXPECT_EQ(job(rig.ctx, CARD_JOB_SETUP), ST_OK);
  for (int c : classes) results.push_back(job(rig.ctx, static_cast<std::uint16_t>(c)));
  EXPECT_EQ(job(rig.ctx, CARD_JOB_FINISH), ST_OK);
  return results;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(CardFormJob, ClassNamesOfEachLength) {
  struct Case {
    int cls;
    const char* golden;
  };
  const Case cases[] = {
      {kM21, "card_form_short_name.bin"},
      {kW21Elt, "card_form_6_byte_name.bin"},
      {kM21EOpen1, "card_form_9_byte_name.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    CardRig rig({"12,山田 太郎,やまだ たろう,M21,10:30,25,東京ＯＬＣ,東京",
                 "7,佐藤花子,さとう はなこ,W21ELT,11:05:30,22,,大阪",
                 "345,ＡＢＣ,えーびーしー,M21EOPEN1,9:01,40,OLC,京都"});
    EXPECT_EQ(run_job(rig, card_form_job, {c.cls}), std::vector<StatusCode>{ST_OK});
    testing::expect_golden(c.golden, rig.port.bytes);
  }
}

TEST(CardFormJob, EntryOfAFinalPrintsTheFinalStageDigit) {
  CardRig rig({"12,山田,やまだ,M21,10:30,25,,東京"});
  rig.enter_final(12, testing::kF1, 3 * 3600);
  ASSERT_EQ(card_form_job(rig.ctx, testing::kF1), ST_OK);
  // "%4d%1d" of 12 and 1 in JIS between double width on and off: two
  // full-width spaces, then 1 2 1; then the start 12:00:00.
  EXPECT_NE(rig.port.bytes.find("\x0E\x21\x21\x21\x21\x23\x31\x23\x32\x23\x31\x14\x21\x21"
                                "\x23\x31\x23\x32\x21\x27\x23\x30\x23\x30\x21\x27\x23\x30\x23\x30"),
            std::string::npos);
}

TEST(CardFormJob, EntriesWithoutStartOrRecordPrintNoCard) {
  struct Case {
    const char* what;
    TimeValue start;
    StatusCode card;
  };
  const Case cases[] = {{"no time", MARK_NONE, ST_NO_START}, {"start 0", 0, E_NO_START_TIME}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardRig rig({"1,山田,やまだ,M21,10:30,25,,東京"});
    StageResult result;
    result.class_index = kM21;
    result.start = c.start;
    ASSERT_TRUE(rig.fx->read(1));
    EXPECT_EQ(print_card_form(rig.ctx, result, STAGE_PRE), c.card);
    EXPECT_EQ(rig.port.bytes, "");
  }
}

TEST(CardJobs, ClassWithNoPrintableEntryGivesZeroAndPrintsNothing) {
  // M21's only entry has no start time; B has no entries at all.
  CardRig rig({"1,山田,やまだ,M21,,25,,東京"});
  for (auto job : {card_form_job, a4_sheet_job, continuous_sheet_job, blank_ticket_job}) {
    EXPECT_EQ(job(rig.ctx, CARD_JOB_SETUP), ST_OK);
    rig.port.bytes.clear();
    EXPECT_EQ(job(rig.ctx, kB), ST_OK);
    EXPECT_EQ(rig.port.bytes, "");
  }
  EXPECT_EQ(card_form_job(rig.ctx, kM21), ST_OK);
  EXPECT_EQ(rig.port.bytes, "");
}

TEST(A4SheetJob, FourCardsOverTwoClasses) {
  // Two cards of each class: the first row holds both M21 cards and the
  // first W21ELT card; the fourth prints alone at the finish.
  auto entries = numbered_entries(101, 2, "M21");
  for (auto& line : numbered_entries(201, 2, "W21ELT")) entries.push_back(line);
  CardRig rig(entries);
  EXPECT_EQ(run_job(rig, a4_sheet_job, {kM21, kW21Elt}), (std::vector<StatusCode>{ST_OK, ST_OK}));
  testing::expect_golden("a4_sheet_4_cards.bin", rig.port.bytes);
  // The finish: feed to the next row, the row of one card, form feed, 1/6-inch lines.
  EXPECT_EQ(rig.port.bytes.substr(0, 3), "\x1B\x40\x1B");
  EXPECT_EQ(rig.port.bytes.substr(rig.port.bytes.size() - 5), "\r\n\x0C\x1B\x32");
  EXPECT_EQ(count_of(rig.port.bytes, "\x1B\x4A\x7F"), 1u);
}

TEST(A4SheetJob, TwentyFifthCardStartsASecondPage) {
  CardRig rig(numbered_entries(101, 25, "M21"));
  EXPECT_EQ(run_job(rig, a4_sheet_job, {kM21}), std::vector<StatusCode>{ST_OK});
  testing::expect_golden("a4_sheet_25_cards.bin", rig.port.bytes);
  // Seven feeds between the eight rows of page one; then a form feed and
  // the top feed before the row of the 25th card.
  EXPECT_EQ(count_of(rig.port.bytes, "\x1B\x4A\x7F"), 7u);
  EXPECT_EQ(count_of(rig.port.bytes, "\x0C\x1B\x4A\x58"), 1u);
  EXPECT_EQ(rig.port.bytes.substr(rig.port.bytes.size() - 5), "\r\n\x0C\x1B\x32");
}

TEST(ContinuousSheetJob, TwelveCardsEndWithAFormFeedOnly) {
  CardRig rig(numbered_entries(101, 12, "M21"));
  EXPECT_EQ(run_job(rig, continuous_sheet_job, {kM21}), std::vector<StatusCode>{ST_OK});
  testing::expect_golden("continuous_sheet_12_cards.bin", rig.port.bytes);
  EXPECT_EQ(count_of(rig.port.bytes, "\x1B\x4A\x8F"), 5u);
  EXPECT_EQ(rig.port.bytes.substr(rig.port.bytes.size() - 3), "\r\n\x0C");
}

TEST(SheetJobs, LastPageOfFullRowsIsEjected) {
  // No card is left for a partial row at the finish, but the page holds rows:
  // it leaves the printer with a form feed and nothing else, so that the
  // next job starts at the top of a fresh page.
  struct Case {
    const char* what;
    StatusCode (*job)(Context&, std::uint16_t);
    int cards;
    std::string ending;
    std::size_t row_feeds;  // feeds between the rows of the page
  };
  const Case cases[] = {
      {"A4, one row", a4_sheet_job, 3, "\r\n\x0C\x1B\x32", 0},
      {"A4, a full page", a4_sheet_job, 24, "\r\n\x0C\x1B\x32", 7},
      {"8x10, one row", continuous_sheet_job, 2, "\r\n\x0C", 0},
      {"8x10, a full page", continuous_sheet_job, 12, "\r\n\x0C", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardRig rig(numbered_entries(101, c.cards, "M21"));
    EXPECT_EQ(run_job(rig, c.job, {kM21}), std::vector<StatusCode>{ST_OK});
    const std::string& bytes = rig.port.bytes;
    ASSERT_GE(bytes.size(), c.ending.size());
    EXPECT_EQ(bytes.substr(bytes.size() - c.ending.size()), c.ending);
    EXPECT_EQ(count_of(bytes, "\x0C"), 1u);
    EXPECT_EQ(count_of(bytes, "\x1B\x4A\x7F") + count_of(bytes, "\x1B\x4A\x8F"), c.row_feeds);
    // The only top feed is the one of the set-up.
    EXPECT_EQ(count_of(bytes, "\x1B\x4A\x58"), c.job == a4_sheet_job ? 1u : 0u);
  }
}

TEST(BlankTicketJob, OneTicketPerEntry) {
  CardRig rig({"12,山田 太郎,やまだ たろう,M21,10:30,25,東京ＯＬＣ,東京"});
  EXPECT_EQ(run_job(rig, blank_ticket_job, {kM21}), std::vector<StatusCode>{ST_OK});
  testing::expect_golden("blank_ticket.bin", rig.port.bytes);
}

TEST(SheetRow, LongestNamesAndClubsArePrintedWhole) {
  // Names of 17 bytes and clubs of 25 that change between one- and two-byte
  // characters at every character: the longest line valid records give.
  const std::string kanji = platform::to_sjis("漢");
  const std::string name = kanji + "A" + kanji + "A" + kanji + "A" + kanji + "A" + kanji + "A" + kanji;
  std::string club;
  for (int i = 0; i < 8; ++i) club += kanji + "B";
  club += "C";
  ASSERT_EQ(name.size(), 17u);
  ASSERT_EQ(club.size(), 25u);
  CardRig rig(numbered_entries(101, 3, "M21"));
  for (std::uint16_t n : {101, 102, 103}) rig.set_entry(n, name, club);
  ASSERT_EQ(a4_sheet_job(rig.ctx, CARD_JOB_SETUP), ST_OK);
  rig.port.bytes.clear();
  ASSERT_EQ(a4_sheet_job(rig.ctx, kM21), ST_OK);
  // The name line is the second line of the row.
  const std::size_t first_end = rig.port.bytes.find("\r\n\n");
  const std::size_t second_end = rig.port.bytes.find("\r\n\n", first_end + 3);
  const std::string line = rig.port.bytes.substr(first_end + 3, second_end + 3 - first_end - 3);
  std::string card_part = "\x09";
  sjis_to_printer_text(card_part, name, KANJI_OFF, rig.fx->settings.printer);
  card_part += " (";
  sjis_to_printer_text(card_part, club, KANJI_OFF, rig.fx->settings.printer);
  card_part += ")";
  EXPECT_EQ(line, card_part + card_part + card_part + "\r\n\n");
  EXPECT_GT(line.size(), 256u);
  EXPECT_LE(line.size(), PRINTER_BUFFER_SIZE);
}

TEST(SheetRow, UnreadableRecordLeavesItsNamePlaceEmpty) {
  CardRig rig(numbered_entries(101, 3, "M21"));
  ASSERT_EQ(a4_sheet_job(rig.ctx, CARD_JOB_SETUP), ST_OK);
  rig.port.bytes.clear();
  rig.fx->files.fail_read_after(1);  // the record of the second card
  ASSERT_EQ(a4_sheet_job(rig.ctx, kM21), ST_OK);
  std::string want = "\x09";
  sjis_to_printer_text(want, platform::to_sjis("走者101"), KANJI_OFF, rig.fx->settings.printer);
  want += " (";
  sjis_to_printer_text(want, platform::to_sjis("ＯＬ京都"), KANJI_OFF, rig.fx->settings.printer);
  want += ")\x09\x09\x09";  // the second card: no name, no club
  sjis_to_printer_text(want, platform::to_sjis("走者103"), KANJI_OFF, rig.fx->settings.printer);
  want += "\x09\r\n\n";     // the third has no club
  EXPECT_NE(rig.port.bytes.find(want), std::string::npos);
}

// ---- cancel at the printer -------------------------------------------------

// The printer stops taking bytes after `after` more bytes and stays so until
// ESC is typed; then it is ready again.
void stall_until_escape(CardRig& rig, std::size_t after) {
  rig.port.not_ready_after(after);
  rig.on_poll = [&rig]() -> std::uint16_t {
    if (rig.port.is_ready()) return KEY_NONE;
    rig.port.set_ready(true);
    return KEY_ESC;
  };
}

TEST(CardFormJob, EscapeAtTheStalledPrinterEndsOnlyThatClass) {
  CardRig rig({"1,甲,こう,M21,10:01,25,,東京", "2,乙,おつ,W21ELT,10:02,25,,東京",
               "3,丙,へい,W21ELT,10:03,25,,東京", "4,丁,てい,B,10:04,25,,東京"});
  ASSERT_EQ(card_form_job(rig.ctx, CARD_JOB_SETUP), ST_OK);
  ASSERT_EQ(card_form_job(rig.ctx, kM21), ST_OK);
  const std::string after_m21 = rig.port.bytes;
  stall_until_escape(rig, 10);  // inside the first W21ELT card
  EXPECT_EQ(card_form_job(rig.ctx, kW21Elt), ST_PRINT_CANCELLED);
  EXPECT_EQ(rig.port.bytes.size(), after_m21.size() + 10);  // entry 3 was not printed
  const std::size_t before_b = rig.port.bytes.size();
  EXPECT_EQ(card_form_job(rig.ctx, kB), ST_OK);
  // Class B's card prints whole.
  const std::string b_card = rig.port.bytes.substr(before_b);
  EXPECT_EQ(b_card.substr(0, 5), "\x1C\x26\x1C\x21\x48");
  EXPECT_EQ(b_card.substr(b_card.size() - 3), "\r\n\x0C");
}

TEST(A4SheetJob, CancelledRowKeepsTheCardsOfEarlierClasses) {
  // M21 leaves one card pending; W21ELT's row (that card and two of its
  // own) is cancelled; B's two cards then join the pending M21 card.
  std::vector<std::string> entries = numbered_entries(101, 4, "M21");
  for (auto& l : numbered_entries(201, 3, "W21ELT")) entries.push_back(l);
  for (auto& l : numbered_entries(301, 2, "B")) entries.push_back(l);
  CardRig rig(entries);
  ASSERT_EQ(a4_sheet_job(rig.ctx, CARD_JOB_SETUP), ST_OK);
  ASSERT_EQ(a4_sheet_job(rig.ctx, kM21), ST_OK);
  ASSERT_EQ(rig.printer.sheet_row().count, 1);
  stall_until_escape(rig, 0);
  EXPECT_EQ(a4_sheet_job(rig.ctx, kW21Elt), ST_PRINT_CANCELLED);
  EXPECT_EQ(rig.printer.sheet_row().count, 1);
  EXPECT_EQ(rig.printer.sheet_row().rows_on_page, 1);  // the cancelled row is not counted
  rig.on_poll = nullptr;
  rig.port.bytes.clear();
  ASSERT_EQ(a4_sheet_job(rig.ctx, kB), ST_OK);
  // Row 2 of the page: the feed, then entries 104, 301 and 302.
  EXPECT_EQ(rig.port.bytes.substr(0, 3), "\x1B\x4A\x7F");
  std::string numbers;
  append_as_jis(numbers, "104");
  EXPECT_NE(rig.port.bytes.find(numbers), std::string::npos);
  numbers.clear();
  append_as_jis(numbers, "301");
  EXPECT_NE(rig.port.bytes.find(numbers), std::string::npos);
  numbers.clear();
  append_as_jis(numbers, "201");
  EXPECT_EQ(rig.port.bytes.find(numbers), std::string::npos);
  EXPECT_EQ(rig.printer.sheet_row().count, 0);
  EXPECT_EQ(rig.printer.sheet_row().rows_on_page, 2);
}

}  // namespace
}  // namespace pivex
