// The event of the report tests: one small event that has every result
// status (finished, over the limit, penalty, DNF, DNS, DNQ, reference result,
// still out, no start), a tie, a chain of two finals with bibs in the first,
// a class without entries, and an entry without age or prefecture. Results
// are written into the records and the event is loaded again, so that slots
// and counters are exactly what a later start of the program would see.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "reports/report_prompts.h"
#include "results/class_ranking.h"
#include "store/run_data_file.h"
#include "support/console_double.h"
#include "support/event_fixture.h"
#include "support/screen_rig.h"

namespace pivex::testing {

/// Seconds after the base hour 9 of the clock time h:m:s.
constexpr TimeValue at(int h, int m, int s = 0) {
  return static_cast<TimeValue>(((h - 9) * 60 + m) * 60 + s);
}
constexpr TimeValue minutes(int m, int s = 0) { return static_cast<TimeValue>(m * 60 + s); }

struct StageSet {
  std::uint8_t class_index;
  std::uint8_t status;
  TimeValue start;
  TimeValue finish;
  TimeValue elapsed;
};

/// Rewrites one stage of the record of entry `number`.
inline void set_stage(EventFixture& fx, std::uint16_t number, int stage, const StageSet& s) {
  ASSERT_TRUE(fx.read(number)) << number;
  StageResult& r = fx.event.current_record.stage[static_cast<std::size_t>(stage)];
  r.class_index = s.class_index;
  r.status = s.status;
  r.start = s.start;
  r.finish = s.finish;
  r.elapsed = s.elapsed;
  ASSERT_EQ(fx.run_data->write_entry_record(), 0);
}

/// A finished result of entry `number` in its preliminary class.
inline void finish_pre(EventFixture& fx, std::uint16_t number, TimeValue finish, std::uint8_t extra = 0) {
  ASSERT_TRUE(fx.read(number));
  StageResult r = fx.event.current_record.stage[STAGE_PRE];
  set_stage(fx, number, STAGE_PRE,
            {r.class_index, static_cast<std::uint8_t>(STATUS_RECORDED | extra), r.start, finish,
             static_cast<TimeValue>(finish - r.start)});
}

/// A result replaced by a mark (DNF, DNS, DNQ, penalty) in the preliminary class.
inline void mark_pre(EventFixture& fx, std::uint16_t number, std::uint8_t status, TimeValue mark) {
  ASSERT_TRUE(fx.read(number));
  StageResult r = fx.event.current_record.stage[STAGE_PRE];
  set_stage(fx, number, STAGE_PRE, {r.class_index, status, r.start, mark, mark});
}

/// Builds the event in `fx`; class indices: 1 M21, 2 F1, 3 F2, 4 W21, 5 M35,
/// 6 W50, 7 M70 (no entries), 8 F3 (a final without entries).
inline void build_report_event(EventFixture& fx) {
  ASSERT_EQ(fx.create(
                {
                    "&BASE_TIME=9",
                    "@M21,F1,1,1:30",
                    "$F1,2,12:00,60,F2,3,2,1:30,101",
                    "$F2,4,12:30,0,*,2,0,1:30",
                    "@W21,F1,2,1:30",
                    "@M35,*,1,2:00",
                    "@W50,,1,1:00",
                    "@M70,*,1,1:00",
                    "$F3,0,13:00,0,*,3,0,1:00",
                },
                {
                    "101,山田 太郎,やまだ　たろう,M21,9:30,25,東京ＯＬクラブ,東京",
                    "102,服部 純,はっとり　じゅん,M21,9:31,31,京葉OLC,千葉",
                    "103,佐藤 恭子,さとう　きょうこ,M21,9:32,28,大阪OLC,大阪",
                    "104,鈴木 翔平,すずき　しょうへい,M21,9:33,40,横浜OL,神奈川",
                    "105,高橋 涼,たかはし　りょう,M21,9:34,22,名古屋OLC,愛知",
                    "106,田中 茶子,たなか　ちゃこ,M21,9:35,35,京都OLC,京都",
                    "107,伊藤 雑誌,いとう　ざっし,M21,9:36,0,神戸OLC",
                    "108,渡辺 抹茶,わたなべ　まっちゃ,M21,9:37,44,札幌OLC,北海道",
                    "109,中村 新聞,なかむら　しんぶん,M21,9:38,50,仙台OLC,宮城",
                    "110,小林 健,こばやし　けん,M21,9:40,19,広島OLC,広島",
                    "111,加藤 無,かとう　む,M21,,27,福岡OLC,福岡",
                    "201,吉田 花子,よしだ　はなこ,W21,10:00,24,東京ＯＬクラブ,東京",
                    "202,山本 舞,やまもと　まい,W21,10:01,26,京葉OLC,千葉",
                    "203,松本 結,まつもと　ゆい,W21,12:40,23,大阪OLC,大阪",
                    "301,井上 一郎,いのうえ　いちろう,M35,10:30,38,横浜OL,神奈川",
                    "401,木村 梅,きむら　うめ,W50,10:40,55,名古屋OLC,愛知",
                }),
            0);
  // Preliminary results.
  finish_pre(fx, 101, at(10, 10));          // 40:00
  finish_pre(fx, 102, at(10, 11));          // 40:00, a tie; started later, listed first
  finish_pre(fx, 103, at(10, 20));          // 48:00
  finish_pre(fx, 104, at(11, 10));          // 1:37:00, over the limit of 1:30
  mark_pre(fx, 105, STATUS_RECORDED | STATUS_PENALTY, MARK_PENALTY + 3);
  mark_pre(fx, 106, STATUS_RECORDED | STATUS_DNF, MARK_DNF);
  mark_pre(fx, 107, STATUS_DNS, MARK_DNS);
  mark_pre(fx, 108, STATUS_RECORDED | STATUS_DNQ, MARK_DNQ);
  finish_pre(fx, 109, at(10, 30), STATUS_REFERENCE);  // 52:00, reference result
  // 110 is still out; 111 has no start time.
  finish_pre(fx, 201, at(10, 45));          // 45:00
  finish_pre(fx, 202, at(10, 31, 30));      // 30:30
  // 203 is still out.
  finish_pre(fx, 301, at(11, 0, 5));        // 30:05
  finish_pre(fx, 401, at(11, 20));          // 40:00
  // The final chain: F1 takes the first two of each feeder, F2 the next.
  set_stage(fx, 101, STAGE_FINAL, {2, STATUS_RECORDED, at(12, 0), at(12, 40), minutes(40)});
  set_stage(fx, 102, STAGE_FINAL, {2, STATUS_RECORDED, at(12, 1), at(13, 6), minutes(65)});
  set_stage(fx, 202, STAGE_FINAL, {2, 0, at(12, 2), 0, 0});                    // still out
  set_stage(fx, 201, STAGE_FINAL, {2, STATUS_DNS, at(12, 3), MARK_DNS, MARK_DNS});
  set_stage(fx, 103, STAGE_FINAL, {3, STATUS_RECORDED, at(12, 30), at(13, 0), minutes(30)});
  ASSERT_EQ(fx.reload(), 0);
  // Every class ranked, as the finish screen leaves them after each result.
  for (int i = 1; i <= 8; ++i) rank_class(fx.event, *fx.run_data, i);
}

/// The screen rig with the prompt answers of the report menus.
struct ReportHarness : ScreenRig {
  ReportHarness() { bind(); }

  /// The rig's context with the prompt answers.
  void bind() {
    ScreenRig::bind();
    ctx.report_prompts = &prompts;
  }

  /// Builds the report event and points the context at its run data file.
  void build() {
    build_report_event(*fx);
    bind();
  }

  ReportPrompts prompts;
};

}  // namespace pivex::testing
