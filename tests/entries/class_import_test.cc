// Import of the class definition file.
#include "entries/class_import.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/sjis_text.h"
#include "store/event_store.h"
#include "support/event_fixture.h"
#include "store/class_selector.h"

namespace pivex {
namespace {

using testing::EventFixture;

std::unique_ptr<EventFixture> import(const std::vector<std::string>& class_lines, bool quiet = true) {
  auto fx = std::make_unique<EventFixture>();
  fx->settings.quiet_mode = quiet;
  EXPECT_EQ(fx->create(class_lines, {}), 0);
  return fx;
}

int class_index(EventFixture& fx, const std::string& name) {
  std::string text = name;
  const int r = lookup_class(fx.event.class_area, text, SEL_ANY);
  return is_class_index(r) ? r : 0;
}

std::string sjis(const char* utf8) { return platform::to_sjis(utf8); }

TEST(ClassImport, FinalAndPreliminaryWithBaseHour) {
  for (bool final_first : {true, false}) {
    SCOPED_TRACE(final_first ? "final line first" : "preliminary line first (placeholder)");
    const std::string fin = "$F1,10,10:00,60,*,3,6,1:30,101";
    const std::string pre = "@P1,F1,1,1:00";
    auto fx = import(final_first ? std::vector<std::string>{"&BASE_TIME=9", fin, pre}
                                 : std::vector<std::string>{"&BASE_TIME=9", pre, fin});
    EXPECT_EQ(fx->event.base_hour(), 9);
    const int f1 = class_index(*fx, "F1");
    const int p1 = class_index(*fx, "P1");
    ASSERT_NE(f1, 0);
    ASSERT_NE(p1, 0);
    const ClassRecord& f = fx->event.cls(f1);
    EXPECT_EQ(f.flags, CLASS_FINAL);  // placeholder flag cleared
    EXPECT_EQ(f.qualify_places, 10);
    EXPECT_EQ(f.start_time, 3600);
    EXPECT_EQ(f.start_interval(), 60);
    EXPECT_EQ(f.next_class, NEXT_NONE);
    EXPECT_EQ(f.award_places, 3);
    EXPECT_EQ(f.prize_places, 6);
    EXPECT_EQ(f.time_limit, 5400);
    EXPECT_EQ(f.first_bib, 101);
    const ClassRecord& p = fx->event.cls(p1);
    EXPECT_EQ(p.flags, 0);
    EXPECT_EQ(p.next_class, f1);
    EXPECT_EQ(p.advance_order, 1);
    EXPECT_EQ(p.time_limit, 3600);
    EXPECT_EQ(fx->out.waits, 0) << fx->out.text;
    EXPECT_EQ(fx->event.cls(3).name[0], CLASS_NAME_END);
  }
}

TEST(ClassImport, BaseHourOptionTable) {
  const struct {
    const char* line;
    int base_hour;
    bool message;
  } cases[] = {
      {"&BASE_TIME=9", 9, false}, {"&BASE=10", 10, false}, {"&base=11", 11, false},
      {"&=12", 12, false},        {"&  B = 7 ,x", 7, false}, {"&BASE_TIME=18", 8, false},
      {"&BASE_TIME=", 8, false},  {"&BASE_TIME=-1", 8, false}, {"&TIME=9", 8, true},
      {"&BASE_TIMEX=9", 8, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto fx = import({c.line, "@M21,*,1,1:00"});
    EXPECT_EQ(fx->event.base_hour(), c.base_hour);
    EXPECT_EQ(fx->out.waits, c.message ? 1 : 0);
    if (c.message) {
      EXPECT_NE(fx->out.text.find(sjis("クラスオプション指定エラー")), std::string::npos);
    }
  }
}

TEST(ClassImport, OptionAfterAClassLineIsRefusedWithTheWholeLine) {
  auto fx = import({"@M21,*,1,1:00", "&BASE_TIME=9"});
  EXPECT_EQ(fx->event.base_hour(), 8);
  EXPECT_NE(fx->out.text.find(sjis("クラスオプション指定エラー &BASE_TIME=9")), std::string::npos);
}

TEST(ClassImport, OptionKeyAndValueAreCutTo23Bytes) {
  std::string key, value;
  split_key_value("  " + std::string(30, 'K') + " = " + std::string(40, '9') + " tail", key, value);
  EXPECT_EQ(key, std::string(23, 'K'));
  EXPECT_EQ(value, std::string(23, '9'));
  // A double-byte character is not split by the cut.
  split_key_value(std::string(22, 'K') + "\x8C\xA7=1", key, value);
  EXPECT_EQ(key, std::string(22, 'K'));
  EXPECT_EQ(value, "1");
}

TEST(ClassImport, ClassNamesUpperCasedCutAndChecked) {
  const struct {
    const char* line;
    const char* stored;  // nullptr: refused
  } cases[] = {
      {"@m21,*,1,1:00", "M21"},
      {"@ABCDEFGHIJKL,*,1,1:00", "ABCDEFGHI"},
      {"@ABCDEFGH県,*,1,1:00", "ABCDEFGH"},  // a kanji that does not fit is not split
      {"@,*,1,1:00", nullptr},
      {"@PRE,*,1,1:00", nullptr},
      {"@final,*,1,1:00", nullptr},
      {"@ALL,*,1,1:00", nullptr},
      {"@M*,*,1,1:00", nullptr},
      {"$F?,1,10:00,0,*,1,1,1:00", nullptr},
      {"@M\x1b[2J,*,1,1:00", nullptr},  // control bytes would drive the terminal on every screen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto fx = import({c.line});
    if (c.stored != nullptr) {
      EXPECT_EQ(class_name(fx->event.cls(1)), c.stored);
      EXPECT_EQ(fx->out.waits, 0);
    } else {
      EXPECT_TRUE(fx->event.cls(1).is_end());
      EXPECT_EQ(fx->out.waits, 1);
      EXPECT_NE(fx->out.text.find(sjis("クラスの指定が正しくありません")), std::string::npos);
    }
  }
}

TEST(ClassImport, DuplicatesAndTooManyClasses) {
  auto fx = import({"@M21,*,1,1:00", "@m21,*,2,1:00", "$F1,1,10:00,0,*,1,1,1:00", "$F1,1,10:00,0,*,1,1,1:00",
                    "@F1,*,1,1:00"});
  EXPECT_EQ(fx->event.cls(1).advance_order, 1);
  EXPECT_TRUE(fx->event.cls(3).is_end());
  EXPECT_NE(fx->out.text.find(sjis("\t予選クラス M21 は重複しています\n")), std::string::npos);
  EXPECT_NE(fx->out.text.find(sjis("\t決勝クラス F1 は重複しています\n")), std::string::npos);
  EXPECT_NE(fx->out.text.find(sjis("\t予選クラス F1 は重複しています\n")), std::string::npos);

  std::vector<std::string> many;
  for (int i = 1; i <= 39; ++i) many.push_back("@C" + std::to_string(i) + ",*,1,1:00");
  auto full = import(many);
  EXPECT_EQ(class_name(full->event.cls(38)), "C38");
  EXPECT_TRUE(full->event.cls(39).is_end());
  EXPECT_NE(full->out.text.find(sjis("クラスデータ数が多すぎます")), std::string::npos);
}

TEST(ClassImport, NextClassTable) {
  const struct {
    const char* field;
    int next;  // -1: the final F1 (class 1)
    bool message;
  } cases[] = {
      {"", 0, false},    {"*", NEXT_NONE, false}, {"$", NEXT_ALL, false}, {"f1", -1, false},
      {"M21", 0, true},  // a preliminary class
      {"PRE", 0, true},  {"FINAL", 0, true},      {"F?", -1, false},      {"Z?", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    auto fx = import({"$F1,1,10:00,0,*,1,1,1:00", "@M21,*,1,1:00", std::string("@W21,") + c.field + ",1,1:00"});
    ASSERT_EQ(class_name(fx->event.cls(3)), "W21");
    EXPECT_EQ(fx->event.cls(3).next_class, c.next < 0 ? 1 : c.next);
    EXPECT_EQ(fx->out.waits, c.message ? 1 : 0) << fx->out.text;
    EXPECT_TRUE(fx->event.cls(4).is_end());  // no placeholder made
  }
}

TEST(ClassImport, FinalStartTimes) {
  const struct {
    const char* start;
    std::uint16_t stored;
    bool refused;
  } cases[] = {
      {"10:00", 7200, false}, {"", 0, false},     {"x", 0, false},  // not set: the class editor sets it
      {"8:00", 0, true},      {"7:59", 0, true},  {"17:10", 0, true},  // at/before base, or not showable
      {"17:06:07", 0x7FFF, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    auto fx = import({std::string("$F1,1,") + c.start + ",0,*,1,1,1:00"});
    if (c.refused) {
      EXPECT_TRUE(fx->event.cls(1).is_end());
      EXPECT_NE(fx->out.text.find(sjis("時間の指定が違います : $F1,1,") + c.start), std::string::npos);
    } else {
      EXPECT_EQ(fx->event.cls(1).start_time, c.stored);
      EXPECT_EQ(fx->out.waits, 0);
    }
  }
}

TEST(ClassImport, ListingLines) {
  auto fx = import({"! comment line", "", "&BASE_TIME=9", "$F1,10,10:00,60,F2,3,6,1:30,101", "$F2,20,10:30,0,$,0,0,1:30",
                    "@P1,F1,2,1:00", "@P2,$,1,1:00", "@P3,P1,1,1:00"},
                   false);
  const std::string expected = sjis(
      "クラス名 : F1  予選 10 位まで スタート時刻 : 10:00:00  60秒間隔\n"
      "\t次クラス : F2  表彰 : 3  入賞 : 6  規定時間 :  1:30:00\n"
      "クラス名 : F2  予選 20 位まで スタート時刻 : 10:30:00  一斉スタート\n"
      "\t次クラス無し(全員出場) 表彰 : 0  入賞 : 0  規定時間 :  1:30:00\n"
      "予選クラス : P1  決勝クラス : F1  決勝進出順序 : 2  規定時間 :  1:00:00\n"
      "予選クラス : P2  決勝クラス無し規定時間 :  1:00:00\n");
  EXPECT_EQ(fx->out.text.substr(0, expected.size()), expected);
  // P3 names a preliminary class: the message, then the listing without a final.
  EXPECT_NE(fx->out.text.find(sjis("決勝クラスではありません")), std::string::npos);
  EXPECT_NE(fx->out.text.find(sjis("予選クラス : P3  決勝クラス無し規定時間 :  1:00:00\n")), std::string::npos);
}

TEST(ClassImport, FileProblems) {
  // Only comments: no class, the class area holds the header alone.
  auto fx = import({"! nothing", "!! still nothing", ""});
  EXPECT_TRUE(fx->event.cls(1).is_end());
  EXPECT_EQ(fx->out.waits, 0);
  EXPECT_EQ(fx->files.contents("RUN_DATA").size(), 1360u + 114u);

  // A line of no known kind, and a last line without a line end.
  auto odd = std::make_unique<EventFixture>();
  odd->files.set("CLASS.IN", "X1,2\r\n@M21,*,1,1:00\r\n@W21,*,1,1:00");
  odd->files.set("ENTRY.IN", "");
  odd->run_data = std::make_unique<RunDataFile>(odd->event, odd->settings, odd->files, odd->out);
  ASSERT_EQ(open_run_data(*odd->run_data, odd->event, odd->settings, odd->files, odd->out), 0);
  EXPECT_NE(odd->out.text.find(sjis("クラスデータ書式エラー X1,2\n")), std::string::npos);
  EXPECT_EQ(class_name(odd->event.cls(2)), "W21");

  // A line of a file is shown with its control bytes made visible, so a file
  // can never send sequences of its own to the operator's terminal.
  auto rogue = std::make_unique<EventFixture>();
  rogue->files.set("CLASS.IN", "\x1b]0;TITLE\x07X\r\n");
  rogue->files.set("ENTRY.IN", "");
  rogue->run_data = std::make_unique<RunDataFile>(rogue->event, rogue->settings, rogue->files, rogue->out);
  ASSERT_EQ(open_run_data(*rogue->run_data, rogue->event, rogue->settings, rogue->files, rogue->out), 0);
  EXPECT_NE(rogue->out.text.find(sjis("クラスデータ書式エラー .]0;TITLE.X\n")), std::string::npos);
  EXPECT_EQ(rogue->out.text.find("]0;TITLE\x07"), std::string::npos);

  // A name ending in a lone lead byte loses that byte.
  auto lone = std::make_unique<EventFixture>();
  lone->files.set("CLASS.IN", "@M2\x8C");  // the last line, without a line end
  lone->files.set("ENTRY.IN", "");
  lone->run_data = std::make_unique<RunDataFile>(lone->event, lone->settings, lone->files, lone->out);
  ASSERT_EQ(open_run_data(*lone->run_data, lone->event, lone->settings, lone->files, lone->out), 0);
  EXPECT_EQ(class_name(lone->event.cls(1)), "M2");

  // No class file: the message, a wait, and the entry import still runs.
  auto none = std::make_unique<EventFixture>();
  none->files.set("ENTRY.IN", "");
  none->run_data = std::make_unique<RunDataFile>(none->event, none->settings, none->files, none->out);
  ASSERT_EQ(open_run_data(*none->run_data, none->event, none->settings, none->files, none->out), 0);
  EXPECT_NE(none->out.text.find(sjis("クラスデータファイルが有りません CLASS.IN\n")), std::string::npos);
  EXPECT_TRUE(none->files.exists("RUN_DATA"));
}

TEST(ClassImport, ReadIntegerAsTheFilesWriteIt) {
  const struct {
    const char* text;
    long value;
  } cases[] = {{"", 0}, {"  42", 42}, {"-7x", -7}, {"+3", 3}, {"abc", 0}, {"12:30", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    long v = -1;
    read_integer(c.text, &v);
    EXPECT_EQ(v, c.value);
  }
  long huge = 0;
  read_integer("99999999", &huge);
  EXPECT_GT(huge, 0xFFFF);  // out of every 16-bit range, not wrapped into it
}

}  // namespace
}  // namespace pivex
