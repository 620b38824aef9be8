// Documents from elsewhere through the import: the standard's own examples
// and documents in the shapes an entry system and an event program write
// (tests/fixtures/iof/clients/README.md), alone and side by side. For each
// case: PersonEntry / PersonStart elements in, entries written, refused,
// cards written, and lines of ENTRY.IN and CARD.IN. The entry system's person
// ids (70001...) are above the entry numbers, so its entries are numbered from 1.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interchange/iof/iof_import.h"
#include "platform/sjis_text.h"
#include "support/memory_file_system.h"

namespace pivex::iof {
namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(PIVEX_SOURCE_DIR "/tests/fixtures/iof/") + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Case {
  const char* what;
  std::vector<const char*> documents;  // fixtures, in the order given to the command
  int offset_minutes;                  // --utc-offset
  int in;                              // persons in the documents (counted once when side by side)
  int written;
  int refused;
  int cards;
  std::vector<std::string> entry_lines;  // UTF-8
  std::vector<std::string> card_lines;
};

std::string listing_count(const std::vector<std::string>& listing, const char* prefix) {
  for (const std::string& l : listing) {
    if (l.rfind(prefix, 0) == 0) return l;
  }
  return {};
}

TEST(IofDocumentsIn, CountsPerCase) {
  const Case cases[] = {
      {"the standard's EntryList1 (before: 1 of 3, \"Men Elite\" refused)", {"official/EntryList1.xml"}, 60, 3, 3, 0, 2,
       {"1,Wood　George,,MENELITE,,,OC Back and Forth,", "2,Martin　Edgar,,MENELITE,,,Bushmen OC,",
        "3,Lawson　Toni,,OPEN,,,,"},
       {"1,794021", "3,973078"}},
      {"the standard's StartList1 alone", {"official/StartList1.xml"}, 60, 3, 3, 0, 3,
       {"1,Wood　George,,MENELITE,10:00:00,", "2,Martin　Edgar,,MENELITE,10:03:00,", "3,Lawson　Toni,,OPEN,10:20:00,"},
       {"1,794021", "2,299482", "3,973078"}},
      {"EntryList1 with StartList1 beside it", {"official/EntryList1.xml", "official/StartList1.xml"}, 60, 3, 3, 0, 3,
       {"1,Wood　George,,MENELITE,10:00:00,", "2,Martin　Edgar,,MENELITE,10:03:00,", "3,Lawson　Toni,,OPEN,10:20:00,"},
       {"1,794021", "2,299482", "3,973078"}},
      {"the start list first, the entry list second", {"official/StartList1.xml", "official/EntryList1.xml"}, 60, 3, 3,
       0, 3, {"2,Martin　Edgar,,MENELITE,10:03:00,"}, {"2,299482"}},
      {"an entry system's entry list", {"clients/entry_system_entry_list.xml"}, 540, 4, 4, 0, 2,
       {"1,山田　太郎,,ME,,,東京大学オリエンテーリン,", "2,Smith　Anna,,WOMENELIT,,,Tokyo OLC,",
        "3,勅使河原　健太郎,,中学生男,,,東京大学オリエンテーリン,", "4,佐藤　花子,,中学生女,,,,"},
       {"1,2045301", "3,8120044"}},
      // The start list's bibs claim their numbers (101, 201); the others
      // are numbered from one above the highest claim.
      {"the entry system's entries with an event program's start list",
       {"clients/entry_system_entry_list.xml", "clients/event_program_start_list.xml"}, 540, 5, 5, 0, 4,
       {"101,山田　太郎,,ME,10:00:00,", "201,Smith　Anna,,WOMENELIT,10:02:00,",
        "202,勅使河原　健太郎,,中学生男,10:30:00,", "203,佐藤　花子,,中学生女,,", "204,遠藤　琢磨,,中学生男,10:31:00,"},
       {"101,2045301", "201,511234", "202,8120044", "204,7000001"}},
      {"an event program's start list alone", {"clients/event_program_start_list.xml"}, 540, 4, 4, 0, 3,
       {"101,山田　太郎,,ME,10:00:00,", "202,勅使河原　健太郎,,中学生男,10:30:00,", "203,遠藤　琢磨,,中学生男,10:31:00,"},
       {"101,2045301", "201,511234", "203,7000001"}},
      {"the standard's ResultList1 is no list of entries", {"official/ResultList1.xml"}, 60, 0, 0, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::MemoryFileSystem files;
    ImportOptions o;
    for (std::size_t i = 0; i < c.documents.size(); ++i) files.set(c.documents[i], fixture(c.documents[i]));
    o.entry_list_path = c.documents[0];
    if (c.documents.size() > 1) o.second_path = c.documents[1];
    o.has_utc_offset = true;
    o.utc_offset_minutes = c.offset_minutes;
    std::vector<std::string> listing;
    std::string error;
    const int status = import_entry_list(files, o, listing, error);
    if (c.written == 0) {
      EXPECT_EQ(status, 1);
      EXPECT_NE(error.find("は IOF XML の EntryList か StartList ではありません"), std::string::npos) << error;
      continue;
    }
    ASSERT_EQ(status, 0) << error;
    EXPECT_EQ(listing_count(listing, "ENTRY.IN: "), "ENTRY.IN: " + std::to_string(c.written) + " 件を書きます、除外 " +
                                                        std::to_string(c.refused) + " 件");
    EXPECT_EQ(c.in, c.written + c.refused);
    EXPECT_EQ(listing_count(listing, "CARD.IN: "), "CARD.IN: カード " + std::to_string(c.cards) + " 枚を書き足します");
    const std::string entries = platform::to_utf8(files.contents("ENTRY.IN"));
    const std::string cards = platform::to_utf8(files.contents("CARD.IN"));
    for (const std::string& l : c.entry_lines) EXPECT_NE(entries.find(l), std::string::npos) << l << "\n" << entries;
    for (const std::string& l : c.card_lines) EXPECT_NE(cards.find(l + "\r\n"), std::string::npos) << l << "\n" << cards;
  }
}

// A card handed out on the day stays in the card file; the import adds
// only what is new, and never gives a card of another entry.
TEST(IofDocumentsIn, TheCardFileKeepsItsLines) {
  platform::MemoryFileSystem files;
  files.set("in.xml", fixture("official/StartList1.xml"));
  files.set("CARD.IN", platform::to_sjis("! 当日のレンタル\r\n1,794021\r\n9,299482\r\n"));
  ImportOptions o;
  o.entry_list_path = "in.xml";
  o.has_utc_offset = true;
  o.utc_offset_minutes = 60;
  std::vector<std::string> listing;
  std::string error;
  ASSERT_EQ(import_entry_list(files, o, listing, error), 0) << error;
  EXPECT_EQ(files.contents("CARD.IN"), platform::to_sjis("! 当日のレンタル\r\n1,794021\r\n9,299482\r\n3,973078\r\n"));
  std::string all;
  for (const std::string& l : listing) all += l + "\n";
  EXPECT_NE(all.find("注意: 2 のカード 299482 は CARD.IN で 9 のものです: 書き足しません"), std::string::npos) << all;
  EXPECT_NE(all.find("CARD.IN: カード 1 枚を書き足します"), std::string::npos);
}

}  // namespace
}  // namespace pivex::iof
