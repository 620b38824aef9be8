/*
 * Typed clock text, ClockTime and the 16-bit TimeValue are converted into one another here, and
 * the tests fix the edges of each step. A TimeValue counts seconds from a base hour, so the same
 * base must be used in both directions. Values 0x8000 to 0xEFFF have no clock form and print as
 * overflow, while zero and the marks print as blank. Because zero means blank, a time exactly at
 * the base hour cannot be stored.
 */
#include "timeutil/time_format.h"

#include <gtest/gtest.h>

#include <string>

namespace pivex {
namespace {

struct ParseCase {
  const char* text;
  StatusCode status;
  // Compared on failures too, since parse_time fills the parts in as it reads them.
  int hour, minute, second;
};

TEST(ParseTime, AcceptsAndRejectsTypedTimes) {
  const ParseCase cases[] = {
      {"9", ST_OK, 9, 0, 0},
      {"9:05", ST_OK, 9, 5, 0},
      {"9:5:30", ST_OK, 9, 5, 30},
      {"09 05 30", ST_OK, 9, 5, 30},
      {"9.05", ST_OK, 9, 5, 0},
      {"  10:30", ST_OK, 10, 30, 0},
      {"10:", ST_OK, 10, 0, 0},
      {"10:x5", ST_OK, 10, 0, 0},
      {"10: 7", ST_OK, 10, 7, 0},
      {"10:07:", ST_OK, 10, 7, 0},
      {"10:07:08junk", ST_OK, 10, 7, 8},
      {"24:00:00", ST_OK, 24, 0, 0},
      {"", E_NO_TIME, 0, 0, 0},
      {"   ", E_NO_TIME, 0, 0, 0},
      {":10", E_BAD_TIME, 0, 0, 0},
      {"x", E_BAD_TIME, 0, 0, 0},
      // Parts read before a failed check stay stored.
      {"25", E_BAD_TIME, 25, 0, 0},
      {"9:60", E_BAD_TIME, 9, 60, 0},
      {"9:05:60", E_BAD_TIME, 9, 5, 60},
      {"99999999", E_BAD_TIME, 10000, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting from 7:07:07 proves that parts missing from the text are set to 0, even when the
    // text is empty.
    ClockTime t{7, 7, 7};
    EXPECT_EQ(parse_time(c.text, t), c.status);
    EXPECT_EQ(t.hour, c.hour);
    EXPECT_EQ(t.minute, c.minute);
    EXPECT_EQ(t.second, c.second);
  }
}

TEST(ParseTime, NulByteEndsTheText) {
  ClockTime t;
  // The explicit length of 5 keeps the NUL and ":30" inside the view; built from the literal
  // alone, the view would end at the NUL and test nothing.
  EXPECT_EQ(parse_time(std::string_view("9\0:30", 5), t), ST_OK);
  EXPECT_EQ(t.minute, 0);
}

// The sum is (hour - base) * 3600 + minute * 60 + second, kept modulo 65536. 9:02:05 on base 8
// gives 3600 + 120 + 5 = 3725, and 17:06:08 gives 32400 + 360 + 8 = 0x8000. Seconds may exceed 59,
// which lets a plain duration go through the same routine.
TEST(ClockToTime, SixteenBitArithmetic) {
  struct Case {
    ClockTime clock;
    int base;
    TimeValue value;
  } cases[] = {
      {{8, 0, 0}, 8, 0},
      {{9, 2, 5}, 8, 3725},
      {{7, 0, 0}, 8, 65536 - 3600},        // one hour early: the mark range
      {{6, 0, 0}, 8, 65536 - 7200},        // two hours early: 0x8000..0xEFFF
      {{0, 0, 3725}, 0, 3725},             // a duration
      {{17, 6, 8}, 8, 0x8000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(clock_to_time(c.clock, c.base), c.value);
  }
}

TEST(TimeToClock, SplitsAndRejectsNegative) {
  ClockTime t;
  EXPECT_EQ(time_to_clock(3725, t, 8), ST_OK);
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.minute, 2);
  EXPECT_EQ(t.second, 5);
  // 0x7FFF is the largest value with a clock form: 32767 seconds are 9:06:07.
  EXPECT_EQ(time_to_clock(0x7FFF, t, 0), ST_OK);
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.minute, 6);
  EXPECT_EQ(t.second, 7);

  // Unlike parse_time, a refused value leaves the output as it was.
  ClockTime kept{1, 2, 3};
  for (TimeValue v : {TimeValue{0x8000}, TimeValue{0xEFFF}, MARK_DNF}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(time_to_clock(v, kept, 8), E_TIME_RANGE);
    EXPECT_EQ(kept.hour, 1);
    EXPECT_EQ(kept.minute, 2);
    EXPECT_EQ(kept.second, 3);
  }
}

TEST(FormatTime, SevenForms) {
  // One hour, two minutes and five seconds after base hour 8, then 0, a mark,
  // and a value without a clock form.
  const TimeValue marks[] = {0, MARK_DNQ, MARK_PENALTY + 3, MARK_DNF, MARK_DNS, MARK_FINAL_OPEN,
                             MARK_VOID, MARK_NONE, TIME_MARK_MIN};
  struct Case {
    int form;
    const char* time;
    const char* blank;
    const char* overflow;
  } cases[] = {
      {0, " 9: 2: 5", "        ", "**:**:**"},
      {1, " 9:02:05", "--:--:--", "**:**:**"},
      {2, "9:02:05", "-:--:--", "*:**:**"},
      {3, "9:02", "-:--", "*:**"},
      {4, " 9:02", "  :  ", "**:**"},
      {5, "9,02,05", ",,", ",,"},
      {6, "9,02", ",", ","},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    EXPECT_EQ(format_time(3725, 8, c.form).str(), c.time);
    for (TimeValue m : marks) {
      SCOPED_TRACE(m);
      EXPECT_EQ(format_time(m, 8, c.form).str(), c.blank);
    }
    // Both ends of the overflow range are tried along with a value between them. Forms 5 and 6
    // keep just their commas here, so their output does not tell overflow from blank.
    for (TimeValue v : {TimeValue{0x8000}, TimeValue{0xE000}, TimeValue{0xEFFF}}) {
      SCOPED_TRACE(v);
      EXPECT_EQ(format_time(v, 8, c.form).str(), c.overflow);
    }
  }
}

// "8" on base 8 becomes 0, which prints just like a time that was never entered.
TEST(FormatTime, TypedBaseHourShowsBlank) {
  ClockTime t;
  ASSERT_EQ(parse_time("8", t), ST_OK);
  const TimeValue v = clock_to_time(t, 8);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(format_time(v, 8, 1).str(), "--:--:--");
}

TEST(FormatTime, ResultsAreIndependent) {
  // Both results are held before either is checked; a buffer shared between calls would make the
  // first read "9:02:00".
  const TimeText a = format_time(60, 9, 2);
  const TimeText b = format_time(120, 9, 2);
  EXPECT_EQ(a.str(), "9:01:00");
  EXPECT_EQ(b.str(), "9:02:00");
  // An unknown form number falls back to form 0.
  EXPECT_EQ(format_time(3725, 8, 99).str(), format_time(3725, 8, 0).str());
}

TEST(StorableClockTime, OnlyAfterBaseHourAndBelow0x8000) {
  struct Case {
    const char* text;
    StatusCode status;
    TimeValue value;
  } cases[] = {
      {"8:00:01", ST_OK, 1},
      {"17:06:07", ST_OK, 0x7FFF},
      {"8:00:00", E_BAD_TIME, 0},     // at the base hour
      {"7:59:59", E_BAD_TIME, 0},     // before it
      {"17:06:08", E_BAD_TIME, 0},    // 0x8000
      {"", E_NO_TIME, 0},
      {"9:75", E_BAD_TIME, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The marker value shows that a failed read leaves the output untouched, whether parsing
    // failed ("9:75") or the time was out of range ("17:06:08").
    TimeValue v = 0xABCD;
    EXPECT_EQ(read_clock_time(c.text, 8, v), c.status);
    EXPECT_EQ(v, c.status == ST_OK ? c.value : 0xABCD);
  }
  EXPECT_FALSE(is_storable_clock_time(MARK_NONE));
}

}  // namespace
}  // namespace pivex
