#include "results/result_pieces.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/sjis_text.h"

namespace pivex {
namespace {

constexpr std::uint16_t kLimit = 90 * 60;  // 1:30:00

StageResult result(std::uint8_t status, TimeValue elapsed, std::uint16_t place = 0, TimeValue finish = 0) {
  StageResult r;
  r.class_index = 1;
  r.status = status;
  r.elapsed = elapsed;
  r.finish = finish;
  r.place = place;
  return r;
}

TEST(ResultPieces, PlaceAndResultTexts) {
  struct Case {
    const char* what;
    StageResult r;
    const char* place;   // UTF-8
    const char* text;    // UTF-8
  };
  const std::uint8_t done = STATUS_RECORDED;
  const std::uint8_t fixed = STATUS_RECORDED | STATUS_PLACE_FIXED;
  const Case cases[] = {
      {"still out", result(0, 0), "     ", " 未処理 "},
      {"fixed place 1", result(fixed, 2400, 1), " １  ", " 0:40:00"},
      {"open place 1", result(done, 2400, 1), "?１  ", " 0:40:00"},
      {"open place 12", result(done, 2400, 12), "?12  ", " 0:40:00"},
      {"fixed place 123", result(fixed, 2400, 123), " 123 ", " 0:40:00"},
      {"at the limit", result(fixed, kLimit, 9), " ９  ", " 1:30:00"},
      {"over the limit", result(fixed, kLimit + 1, 9), "     ", " 規定外 "},
      {"reference", result(done | STATUS_REFERENCE, 2400, 2), " 参　", " 0:40:00"},
      {"reference over the limit", result(done | STATUS_REFERENCE, kLimit + 1, 2), " 参　", " 規定外 "},
      {"DNS", result(STATUS_DNS, MARK_DNS), "     ", "  欠席  "},
      {"DNQ", result(done | STATUS_DNQ, MARK_DNQ), "     ", "  失格  "},
      {"DNF", result(done | STATUS_DNF, MARK_DNF), "     ", "  棄権  "},
      {"penalty 3", result(done | STATUS_PENALTY, MARK_PENALTY + 3), "     ", "  Ｐ  3 "},
      {"penalty 12", result(done | STATUS_PENALTY, MARK_PENALTY + 12), "     ", "  Ｐ 12 "},
      {"no start", result(STATUS_NO_START, MARK_VOID), "     ", " 規定外 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string place = place_text(c.r, kLimit);
    const std::string text = result_text(c.r, kLimit);
    EXPECT_EQ(place.size(), 5u);
    EXPECT_EQ(text.size(), 8u);
    EXPECT_EQ(platform::to_utf8(place), c.place);
    EXPECT_EQ(platform::to_utf8(text), c.text);
  }
}

TEST(ResultPieces, StatusTextShowsTheFinishOrTheOutcome) {
  struct Case {
    StageResult r;
    const char* text;
  };
  const Case cases[] = {
      {result(STATUS_DNS, MARK_DNS), " DNS    "},
      {result(STATUS_RECORDED | STATUS_DNF, MARK_DNF), " DNF    "},
      {result(STATUS_RECORDED | STATUS_DNQ, MARK_DNQ), " DNQ    "},
      {result(STATUS_RECORDED | STATUS_PENALTY, MARK_PENALTY + 3), " P 3    "},
      {result(0, 0), "--:--:--"},
      {result(STATUS_RECORDED, 2400, 1, 3600 + 125), "10:02:05"},
      {result(STATUS_RECORDED, 2400, 1, 125), " 9:02:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(status_text(c.r, 9), c.text);
  }
}

TEST(ResultPieces, AgeText) {
  EXPECT_EQ(age_text(0), "   ");
  EXPECT_EQ(age_text(7), "  7");
  EXPECT_EQ(age_text(255), "255");
}

TEST(ResultPieces, ClassResultHeader) {
  auto event = std::make_unique<Event>();
  event->class_area.header.base_hour = 9;
  event->counters.latest_finish = 3600 + 125;  // 10:02:05
  ClassRecord& cls = event->cls(1);
  cls.name = {'M', '2', '1'};
  cls.time_limit = 90 * 60 + 45;  // seconds are not shown

  EXPECT_EQ(platform::to_utf8(class_result_header(*event, 1)),
            "Ｍ２１                10:02:05現在\n  規定時間は 1:30:00");

  cls.flags = CLASS_COMPLETE | CLASS_FINAL;
  cls.prize_places = 6;
  EXPECT_EQ(platform::to_utf8(class_result_header(*event, 1)),
            "Ｍ２１                10:02:05現在 ［全員確定］\n  入賞は　6 位まで \n  規定時間は 1:30:00");
}

}  // namespace
}  // namespace pivex
