// What a document from elsewhere may not do to the import: expand an entity
// without bound, read a file through an external entity, come in another
// namespace; and what it may hold that needs care: start times in another
// zone, a start at midnight, control characters in names. One table, each
// case through the import command on a file system in memory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "interchange/iof/iof_import.h"
#include "platform/sjis_text.h"
#include "support/memory_file_system.h"

namespace pivex::iof {
namespace {

constexpr const char* kNs = "http://www.orienteering.org/datastandard/3.0";

std::string person(const std::string& family, const std::string& given, const std::string& start,
                   const std::string& extra = "") {
  return "<PersonEntry><Person><Name><Family>" + family + "</Family><Given>" + given +
         "</Given></Name></Person><Class><Name>M21</Name></Class>" +
         (start.empty() ? "" : "<Start><StartTime>" + start + "</StartTime></Start>") + extra + "</PersonEntry>";
}

std::string entry_list(const std::string& body, const std::string& dtd = "",
                       const std::string& root_attributes = std::string(" xmlns=\"") + kNs + "\"") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + dtd + "<EntryList" + root_attributes +
         "><Event><Name>E</Name></Event>" + body + "</EntryList>\n";
}

// One large entity referenced many times: 100 KB, 12,000 references, a
// document of 160 KB that would expand to 1.2 GB.
std::string entity_bomb() {
  std::string refs;
  for (int i = 0; i < 12000; ++i) refs += "&big;";
  return entry_list(person(refs, "A", ""),
                    "<!DOCTYPE EntryList [<!ENTITY big \"" + std::string(100000, 'x') + "\">]>\n");
}

struct Case {
  const char* what;
  std::string document;
  int offset_minutes;  // --utc-offset; -1: none given
  int status;
  std::string error_has;                  // in the error (status 1)
  std::vector<std::string> entry_lines;   // UTF-8 text each in ENTRY.IN
  std::vector<std::string> listing_has;   // UTF-8 text each in some listing line
  std::string class_file_has;
};

std::vector<Case> cases() {
  return {
      {"one entity expanded without bound", entity_bomb(), 540, 1, "実体の展開が大きすぎる", {}, {}, ""},
      {"an external entity", entry_list(person("&s;", "A", ""),
                                        "<!DOCTYPE EntryList [<!ENTITY s SYSTEM \"file:///etc/passwd\">]>\n"),
       540, 1, "外部の実体か DTD", {}, {}, ""},
      {"an external parameter entity",
       entry_list(person("A", "B", ""), "<!DOCTYPE EntryList [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]>\n"),
       540, 1, "外部の実体か DTD", {}, {}, ""},
      {"a small internal entity is text", entry_list(person("&fam;", "太郎", ""),
                                                     "<!DOCTYPE EntryList [<!ENTITY fam \"山田\">]>\n"),
       540, 0, "", {",山田　太郎,,M21,,"}, {}, ""},
      {"no namespace", entry_list(person("A", "B", ""), "", ""), 540, 1,
       "IOF XML 3.0 の名前空間 (http://www.orienteering.org/datastandard/3.0) にありません (名前空間なし)", {}, {}, ""},
      {"another namespace", entry_list(person("A", "B", ""), "", " xmlns=\"http://www.orienteering.org/datastandard/2.0.3\""),
       540, 1, "にありません (名前空間 http://www.orienteering.org/datastandard/2.0.3)", {}, {}, ""},
      {"a start in UTC, the event at +09:00", entry_list(person("森", "一", "2027-05-03T01:00:00Z")), 540, 0, "",
       {",森　一,,M21,10:00:00,"}, {}, "&BASE_TIME=9"},
      {"a start at +02:00, the event at +09:00", entry_list(person("森", "二", "2027-05-03T03:30:00+02:00")), 540, 0,
       "", {",森　二,,M21,10:30:00,"}, {}, "&BASE_TIME=10"},
      {"a start in the event's zone is taken as written",
       entry_list(person("森", "三", "2027-05-03T10:00:00+09:00")), 540, 0, "", {",森　三,,M21,10:00:00,"}, {}, ""},
      {"a start without a zone is taken as written", entry_list(person("森", "四", "2027-05-03T10:00:00")), 540, 0, "",
       {",森　四,,M21,10:00:00,"}, {}, ""},
      {"a start in UTC, the machine's zone UTC", entry_list(person("森", "五", "2027-05-03T01:00:00Z")), -1, 0, "",
       {",森　五,,M21,01:00:00,"}, {}, "&BASE_TIME=0"},
      {"one start at midnight among starts at ten",
       entry_list(person("森", "六", "2027-05-03T00:00:00+09:00") + person("森", "七", "2027-05-03T10:00:00+09:00") +
                  person("森", "八", "2027-05-03T10:02:00+09:00")),
       540, 0, "", {",森　六,,M21,,", ",森　七,,M21,10:00:00,", ",森　八,,M21,10:02:00,"},
       {"(森　六): スタート時刻 0:00 はスタート時刻なしとします", "ENTRY.IN: 3 件を書きます、除外 0 件"}, "&BASE_TIME=9"},
      {"one start far from the others costs only its entry",
       entry_list(person("森", "九", "2027-05-03T01:00:00+09:00") + person("森", "十", "2027-05-03T10:00:00+09:00") +
                  person("森", "十一", "2027-05-03T11:00:00+09:00")),
       540, 0, "", {",森　十,,M21,10:00:00,", ",森　十一,,M21,11:00:00,"},
       {"(森　九): スタート時刻 01:00:00 が基準時刻 9 時から", "ENTRY.IN: 2 件を書きます、除外 1 件"}, "&BASE_TIME=9"},
      {"control characters in a name are shown as \".\"",
       entry_list(person("森&#x7F;&#x85;x", "A&#x9B;2J", "")), 540, 1, "", {},
       {"(森..x　A.2J): 名前に Shift-JIS にない文字があります"}, ""},
  };
}

// The machine's zone of the case without --utc-offset: UTC.
struct ZoneUtc {
  ZoneUtc() {
    const char* before = std::getenv("TZ");
    had = before != nullptr;
    if (had) saved = before;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  ~ZoneUtc() {
    if (had) {
      ::setenv("TZ", saved.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  bool had = false;
  std::string saved;
};

TEST(IofImportGuards, EachCase) {
  const ZoneUtc zone;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    platform::MemoryFileSystem files;
    files.set("in.xml", c.document);
    ImportOptions o;
    o.entry_list_path = "in.xml";
    o.has_utc_offset = c.offset_minutes >= 0;
    o.utc_offset_minutes = c.offset_minutes < 0 ? 0 : c.offset_minutes;
    std::vector<std::string> listing;
    std::string error;
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(import_entry_list(files, o, listing, error), c.status) << error;
    // Seconds, not minutes: the bound is the parser's, not the machine's memory.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    if (!c.error_has.empty()) {
      EXPECT_NE(error.find(c.error_has), std::string::npos) << error;
    }
    if (c.status != 0) {
      EXPECT_FALSE(files.exists("ENTRY.IN"));
    }
    const std::string entry_file = platform::to_utf8(files.contents("ENTRY.IN"));
    for (const std::string& line : c.entry_lines) EXPECT_NE(entry_file.find(line), std::string::npos) << entry_file;
    std::string all;
    for (const std::string& line : listing) {
      all += line + "\n";
      for (char ch : line) EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F) << line;
      EXPECT_EQ(line.find("\xC2\x85"), std::string::npos);
      EXPECT_EQ(line.find("\xC2\x9B"), std::string::npos);
    }
    for (const std::string& text : c.listing_has) EXPECT_NE(all.find(text), std::string::npos) << all;
    if (!c.class_file_has.empty()) {
      EXPECT_NE(files.contents("CLASS.IN").find(c.class_file_has), std::string::npos) << files.contents("CLASS.IN");
    }
  }
}

}  // namespace
}  // namespace pivex::iof
