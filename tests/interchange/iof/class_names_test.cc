// Class names from elsewhere: the name itself when the class file can hold
// it, else its ShortName, else a made name; the class map keeps the choice.
#include "interchange/iof/class_names.h"

#include <gtest/gtest.h>

#include "interchange/iof/import_files.h"
#include "platform/sjis_text.h"

namespace pivex::iof {
namespace {

TEST(ClassNames, MadeNames) {
  struct Row {
    const char* name;
    std::set<std::string> taken;  // UTF-8
    const char* made;
  };
  const Row rows[] = {
      {"Men Elite", {}, "MENELITE"},
      {"Women Elite", {}, "WOMENELIT"},
      {"Women Elite Junior", {"WOMENELIT"}, "WOMENELI2"},
      {"中学生男子", {}, "中学生男"},
      {"中学生男子", {"中学生男"}, "中学生男2"},
      {"H21 A-Kurz", {}, "H21AKURZ"},
      {"Pre", {}, "PRE2"},  // PRE is reserved
      {"***", {}, "2"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::set<std::string> taken;
    for (const std::string& t : r.taken) taken.insert(platform::to_sjis(t));
    EXPECT_EQ(platform::to_utf8(make_class_name(r.name, taken)), r.made);
  }
}

IofEntry entry(std::size_t position, const char* family, const char* cls, const char* short_name = "") {
  IofEntry e;
  e.position = position;
  e.family = family;
  e.given = "A";
  e.classes = {cls};
  e.class_short_names = {short_name};
  return e;
}

TEST(ClassNames, NoEntryIsDroppedForItsClassName) {
  ImportInput in;
  in.entry_list.entries = {entry(1, "Wood", "Men Elite"), entry(2, "Hall", "Men Elite"),
                           entry(3, "Reid", "Women Elite"), entry(4, "Lee", "Women Elite Short", "WE"),
                           entry(5, "森", "中学生男子"), entry(6, "林", "中学生女子"), entry(7, "Kay", "Open")};
  const ImportOutput out = build_import_files(in);
  EXPECT_EQ(out.written, 7);
  EXPECT_EQ(out.refused, 0);
  const std::string entries = platform::to_utf8(out.entry_file);
  for (const char* line : {",Wood　A,,MENELITE,", ",Hall　A,,MENELITE,", ",Reid　A,,WOMENELIT,", ",Lee　A,,WE,",
                           ",森　A,,中学生男,", ",林　A,,中学生女,", ",Kay　A,,OPEN,"}) {
    EXPECT_NE(entries.find(line), std::string::npos) << line << "\n" << entries;
  }
  EXPECT_TRUE(out.class_map_changed);
  const std::string map = class_map_text(out.class_map);
  for (const char* line : {"MENELITE = Men Elite\n", "WE = Women Elite Short\n", "WOMENELIT = Women Elite\n",
                           "中学生男 = 中学生男子\n"}) {
    EXPECT_NE(map.find(line), std::string::npos) << line << "\n" << map;
  }
  EXPECT_EQ(map.find("Open"), std::string::npos);
  std::string listing;
  for (const std::string& l : out.listing) listing += l + "\n";
  EXPECT_NE(listing.find("クラス \"Men Elite\" は CLASS.IN に書けない名前なので MENELITE とします (名前から作りました。"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("クラス \"Women Elite Short\" は CLASS.IN に書けない名前なので WE とします (ShortName から。"),
            std::string::npos);

  // The organiser renames a class in the map; the next import of the same
  // document (corrected or not) gives the same classes, the renamed one too.
  ImportInput again = in;
  again.class_map = parse_class_map(map + "ME21 = Men Elite\n");
  const ImportOutput second = build_import_files(again);
  EXPECT_FALSE(second.class_map_changed);
  EXPECT_NE(platform::to_utf8(second.entry_file).find(",Wood　A,,ME21,"), std::string::npos);
  EXPECT_NE(platform::to_utf8(second.entry_file).find(",Reid　A,,WOMENELIT,"), std::string::npos);
}

TEST(ClassNames, ABadLineOfTheMapIsNamed) {
  const ClassMap map = parse_class_map("# comment\nTOO LONG NAME = Men Elite\nM21 = \n\nME = Men Elite # kept\n");
  ASSERT_EQ(map.problems.size(), 2u);
  EXPECT_NE(map.problems[0].find("2 行目"), std::string::npos);
  EXPECT_NE(map.problems[1].find("3 行目"), std::string::npos);
  EXPECT_EQ(platform::to_utf8(map.short_of.at("Men Elite")), "ME");
}

}  // namespace
}  // namespace pivex::iof
