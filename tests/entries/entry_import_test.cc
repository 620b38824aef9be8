// Import of the entry file.
#include "entries/entry_import.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/sjis_text.h"
#include "store/event_store.h"
#include "support/event_fixture.h"

namespace pivex {
namespace {

using testing::EventFixture;

const std::vector<std::string> kClasses = {"$MF,10,12:00,60,*,3,6,1:30", "@M21,MF,1,2:00", "@M35,MF,2,2:00",
                                           "@W21,*,1,2:00"};

std::unique_ptr<EventFixture> import(const std::vector<std::string>& entry_lines, bool quiet = true) {
  auto fx = std::make_unique<EventFixture>();
  fx->settings.quiet_mode = quiet;
  EXPECT_EQ(fx->create(kClasses, entry_lines), 0);
  return fx;
}

std::string sjis(const char* utf8) { return platform::to_sjis(utf8); }

TEST(EntryImport, NumbersWithHashAndLeadingZerosAndStartTime) {
  auto fx = import({"101,A,,M21,9:30", "#0102,B,,M21,9:31"});
  ASSERT_TRUE(fx->read(101));
  EXPECT_EQ(fx->event.current_record.stage[0].start, 5400);
  EXPECT_EQ(fx->event.current_record.stage[1].start, MARK_FINAL_OPEN);
  EXPECT_EQ(fx->event.current_record.stage[0].class_index, 2);
  EXPECT_EQ(fx->slot_of(102), 2);
  EXPECT_EQ(fx->event.counters.starters[0], 2);
  EXPECT_EQ(fx->event.counters.remaining[0], 2);
  EXPECT_EQ(fx->event.cls(2).starter_count, 2);
  EXPECT_EQ(fx->event.cls(2).latest_start, 5460);
}

TEST(EntryImport, EntryWithoutStartTime) {
  for (const char* start : {"", "x9", ":30"}) {
    SCOPED_TRACE(start);
    auto fx = import({std::string("7,A,,M21,") + start}, false);
    ASSERT_TRUE(fx->read(7));
    const StageResult& pre = fx->event.current_record.stage[0];
    EXPECT_EQ(pre.start, MARK_NONE);
    EXPECT_EQ(pre.finish, MARK_VOID);
    EXPECT_EQ(pre.elapsed, MARK_VOID);
    EXPECT_EQ(pre.status, STATUS_NO_START);
    EXPECT_EQ(fx->event.current_record.stage[1].start, 0);
    const EntrySlot& slot = fx->event.slot(1);
    EXPECT_EQ(slot.start[0], MARK_NONE);
    EXPECT_EQ(slot.finish[0], MARK_VOID);
    EXPECT_EQ(slot.elapsed[0], MARK_VOID);
    EXPECT_EQ(slot.status[0], STATUS_NO_START);
    EXPECT_EQ(fx->event.counters.starters[0], 0);
    EXPECT_EQ(fx->event.cls(2).starter_count, 0);
    EXPECT_NE(fx->out.text.find("S--:--:--"), std::string::npos);
  }
}

TEST(EntryImport, ListingLine) {
  auto fx = import({"101,山田　太郎,やまだ たろう,m21,9:30:05,25,ＯＬ,東京"}, false);
  EXPECT_NE(fx->out.text.find(sjis("Rec:1   = #101[M21     ] 山田　太郎  S 9:30:05 ＯＬ 東京\n")), std::string::npos)
      << platform::to_utf8(fx->out.text);
}

TEST(EntryImport, RefusedLinesNameTheLineAndStoreNothing) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"5,A,,X99,9:00", "予選クラスではありません : 5,A,,X99,9:00"},
      {"5,A,,PRE,9:00", "予選クラスではありません"},
      {"5,A,,FINAL,9:00", "予選クラスではありません"},
      {"5,A,,MF,9:00", "予選クラスではありません"},
      {"5,A,,,9:00", "予選クラスではありません"},
      {"0,A,,M21,9:00", "エントリ番号が正しくありません : 0,A,,M21,9:00"},
      {"65535,A,,M21,9:00", "エントリ番号が正しくありません"},
      {"70000,A,,M21,9:00", "エントリ番号が正しくありません"},
      {"5,A,,M21,8:00", "時間の指定が違います : 5,A,,M21,8:00"},   // at the base hour
      {"5,A,,M21,7:30", "時間の指定が違います"},                     // before it
      {"5,A,,M21,17:07", "時間の指定が違います"},                    // past 9:06:07 after it
      {" 5,A,,M21,9:00", "参加者データ書式エラー  5,A,,M21,9:00\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto fx = import({c.line, "6,B,,M21,9:00"});
    EXPECT_NE(fx->out.text.find(sjis(c.message)), std::string::npos) << platform::to_utf8(fx->out.text);
    EXPECT_EQ(fx->out.waits, 1);
    EXPECT_EQ(fx->slot_of(6), 1);  // the refused line took no slot
    EXPECT_EQ(fx->event.slot(2).entry_number, ENTRY_END);
    EXPECT_EQ(fx->event.counters.starters[0], 1);
  }
}

TEST(EntryImport, HighestEntryNumberAndClassPattern) {
  auto fx = import({"65534,A,,m3*,9:00", "5,B,,W?1,9:00"});
  ASSERT_TRUE(fx->read(65534));
  EXPECT_EQ(fx->event.current_record.stage[0].class_index, 3);
  ASSERT_TRUE(fx->read(5));
  EXPECT_EQ(fx->event.current_record.stage[0].class_index, 4);
}

TEST(EntryImport, DuplicateNumberChangesNothing) {
  auto fx = import({"5,A,,M21,9:00", "5,B,,M35,9:10"});
  EXPECT_NE(fx->out.text.find(sjis("\t既に同じエントリが有ります。:5\n")), std::string::npos);
  ASSERT_TRUE(fx->read(5));
  EXPECT_STREQ(fx->event.current_record.name.data(), "A");
  EXPECT_EQ(fx->event.counters.starters[0], 1);
  EXPECT_EQ(fx->event.cls(3).starter_count, 0);
}

TEST(EntryImport, The1199thEntryIsRefused) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 1199; ++n) lines.push_back(std::to_string(n) + ",N,,M21,9:00");
  auto fx = import(lines);
  EXPECT_EQ(fx->slot_of(1198), 1198);
  EXPECT_EQ(fx->slot_of(1199), 0);
  EXPECT_NE(fx->out.text.find(sjis("\t既に同じエントリが有ります。:1199\n")), std::string::npos);
  EXPECT_EQ(fx->event.counters.starters[0], 1198);
}

TEST(EntryImport, CopyTextFieldTable) {
  const std::string kanji = sjis("山");  // 0x8E 0x52
  const struct {
    std::string source;
    std::size_t budget;
    std::string stored;
  } cases[] = {
      {"ABCDEFGHIJKLMNOPQRST", 16, "ABCDEFGHIJKLMNOP"},  // 15 letters, then the one extra
      {"YAMADA  TARO", 16, "YAMADA" + sjis("　") + "TARO"},
      {"A\tB\x01" "C", 16, "ABC"},
      {"AB" + kanji.substr(0, 1), 16, "AB"},                 // a lone lead byte at the end
      {"AB" + kanji.substr(0, 1) + "1", 16, "AB1"},          // a lead byte without its trail
      {kanji + kanji + kanji + kanji + kanji + kanji + kanji + kanji + kanji, 16,
       kanji + kanji + kanji + kanji + kanji + kanji + kanji + kanji},
      {std::string(15, 'A') + kanji, 16, std::string(15, 'A')},  // no room for the kanji, not the extra byte
      {"\xB1\xB2\xB3", 16, "\xB1\xB2\xB3"},                  // half-width katakana
      {"", 16, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    char field[18];
    std::memset(field, 'x', sizeof field);
    copy_text_field(field, sizeof field, c.source, c.budget);
    EXPECT_EQ(std::string(field), c.stored);
    for (std::size_t i = c.stored.size(); i < sizeof field; ++i) EXPECT_EQ(field[i], '\0');
  }
}

TEST(EntryImport, FieldsGoToTheirRecordFields) {
  auto fx = import({"9,名前,なまえ,M21,9:00,300,所属クラブ,県名,extra"});
  ASSERT_TRUE(fx->read(9));
  const EntryRecord& r = fx->event.current_record;
  EXPECT_EQ(field_text(r.name), sjis("名前"));
  EXPECT_EQ(field_text(r.reading), sjis("なまえ"));
  EXPECT_EQ(r.age, 300 & 0xFF);
  EXPECT_EQ(field_text(r.club), sjis("所属クラブ"));
  EXPECT_EQ(field_text(r.prefecture), sjis("県名"));
}

TEST(EntryImport, MissingEntryFileAndCommentLines) {
  auto fx = std::make_unique<EventFixture>();
  fx->files.set("CLASS.IN", testing::sjis_lines(kClasses));
  fx->run_data = std::make_unique<RunDataFile>(fx->event, fx->settings, fx->files, fx->out);
  ASSERT_EQ(open_run_data(*fx->run_data, fx->event, fx->settings, fx->files, fx->out), 0);
  EXPECT_NE(fx->out.text.find(sjis("参加者データファイルが有りません  ENTRY.IN\n")), std::string::npos);
  EXPECT_EQ(fx->out.waits, 1);

  auto commented = import({"! header", "5,A,,M21,9:00 ! a comment", ""});
  ASSERT_TRUE(commented->read(5));
  EXPECT_EQ(commented->event.current_record.stage[0].start, 3600);
  EXPECT_EQ(commented->out.waits, 0);
}

}  // namespace
}  // namespace pivex

namespace pivex {
namespace {

TEST(SampleEvent, ImportsWithoutARefusedLine) {
  auto fx = std::make_unique<EventFixture>();
  platform::PosixFileSystem disk;
  for (const char* name : {"CLASS.IN", "ENTRY.IN"}) {
    std::string contents;
    int error = 0;
    ASSERT_TRUE(disk.read_whole(std::string(PIVEX_SOURCE_DIR) + "/examples/sample/" + name, contents, error));
    EXPECT_NE(contents.find("\r\n"), std::string::npos);
    fx->files.set(name, contents);
  }
  fx->settings.quiet_mode = false;
  fx->run_data = std::make_unique<RunDataFile>(fx->event, fx->settings, fx->files, fx->out);
  ASSERT_EQ(open_run_data(*fx->run_data, fx->event, fx->settings, fx->files, fx->out), 0);
  EXPECT_EQ(fx->out.waits, 0) << platform::to_utf8(fx->out.text);
  int classes = 0;
  while (!fx->event.cls(classes + 1).is_end()) ++classes;
  EXPECT_EQ(classes, 9);
  int entries = 0;
  while (fx->event.slot(entries + 1).entry_number != ENTRY_END) ++entries;
  EXPECT_EQ(entries, 150);
  EXPECT_LT(fx->event.counters.starters[0], 150);  // a few without a start
  // The chain MA -> MB, and WA taking every remaining entry.
  EXPECT_EQ(class_name(fx->event.cls(fx->event.cls(1).next_class)), "MB");
  EXPECT_EQ(fx->event.cls(3).next_class, NEXT_ALL);
}

// A field longer than its record holds is cut once, at a character
// boundary, and each cut entry and field is named in the listing, quiet or
// not; a field that fits says nothing.
TEST(EntryImport, EveryCutFieldIsNamed) {
  for (const bool quiet : {true, false}) {
    SCOPED_TRACE(quiet);
    auto fx = import({"101,勅使河原 健太郎左衛門,てしがわら けんたろうざえもん,M21,9:30,30,東京大学オリエンテーリングクラブ,東京",
                      "102,Ｏ’Ｎｅｉｌ メアリー,,M21,9:31,20,京葉OLC,千葉", "103,山田 太郎,やまだ たろう,M21,9:32"},
                     quiet);
    ASSERT_TRUE(fx->read(101));
    EXPECT_STREQ(fx->event.current_record.name.data(), sjis("勅使河原 健太郎").c_str());
    EXPECT_STREQ(fx->event.current_record.club.data(), sjis("東京大学オリエンテーリン").c_str());
    const std::string& text = fx->out.text;
    EXPECT_NE(text.find(sjis("\t切り詰め: #101 名前 \"勅使河原 健太郎左衛門\" 16 バイトまで: \"勅使河原 健太郎\"\n")),
              std::string::npos)
        << platform::to_utf8(text);
    EXPECT_NE(text.find(sjis("\t切り詰め: #101 ふりがな \"てしがわら けんたろうざえもん\" 24 バイトまで: \"てしがわら けんたろうざ\"\n")),
              std::string::npos)
        << platform::to_utf8(text);
    EXPECT_NE(text.find(sjis("\t切り詰め: #101 所属 \"東京大学オリエンテーリングクラブ\" 24 バイトまで: \"東京大学オリエンテーリン\"\n")),
              std::string::npos);
    EXPECT_NE(text.find(sjis("\t切り詰め: #102 名前 \"Ｏ’Ｎｅｉｌ メアリー\" 16 バイトまで: \"Ｏ’Ｎｅｉｌ メ\"\n")),
              std::string::npos)
        << platform::to_utf8(text);
    EXPECT_EQ(text.find(sjis("#103 ")), std::string::npos);
    EXPECT_EQ(text.find(sjis("県名")), std::string::npos);
  }
}

}  // namespace
}  // namespace pivex
