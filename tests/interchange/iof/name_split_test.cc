// The split of a name without a space: the rule of name_split.h, row by row.
#include "interchange/iof/name_split.h"

#include <gtest/gtest.h>

#include <memory>

#include "interchange/iof/import_files.h"
#include "interchange/iof/iof_documents.h"
#include "platform/sjis_text.h"
#include "support/event_fixture.h"

namespace pivex::iof {
namespace {

TEST(NameSplit, TheRuleInOrder) {
  struct Row {
    const char* name;
    const char* reading;
    const char* family;
    const char* given;
  };
  const Row rows[] = {
      {"山田　太郎", "やまだ たろう", "山田", "太郎"},          // 1: the name's space first
      {"森 健", "", "森", "健"},                              //    an ASCII space
      {"やまだたろう", "やまだ たろう", "やまだ", "たろう"},   // 2: kana name, the reading's space
      {"ヤマダタロウ", "やまだ　たろう", "ヤマダ", "タロウ"},  //    katakana against a hiragana reading
      {"やまだたろう", "やまだたろう", "やまだたろう", "-"},   //    a reading without a space: no help
      {"遠藤琢磨", "えんどうたくま", "遠藤", "琢磨"},          // 3: a known family name
      {"佐々木花子", "", "佐々木", "花子"},                    //    the longest one first
      {"勅使河原健太郎", "", "勅使河原", "健太郎"},
      {"遠藤", "えんどう", "遠藤", "-"},                      //    nothing after it: no split
      {"森山太郎", "もりやま たろう", "森山太郎", "-"},        // 4: no rule fits: the placeholder
      {"Smith", "", "Smith", "-"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const PersonName n = split_name(platform::to_sjis(r.name), platform::to_sjis(r.reading));
    EXPECT_EQ(platform::to_utf8(n.family), r.family);
    EXPECT_EQ(platform::to_utf8(n.given), r.given);
  }
}

// Readers see the split; a receiving Pivex gets the name back as it was.
TEST(NameSplit, TheEntryListCarriesTheNameAsItIs) {
  auto fx = std::make_unique<pivex::testing::EventFixture>();
  ASSERT_EQ(fx->create({"&BASE_TIME=9", "@M21,*,1,2:00"},
                       {"101,遠藤琢磨,えんどう たくま,M21,9:30", "102,山田 太郎,やまだ たろう,M21,9:31"}),
            0);
  ASSERT_EQ(fx->run_data->sync(), ST_OK);
  RunDataSnapshot snap;
  ASSERT_EQ(decode_snapshot(fx->files.contents("RUN_DATA"), "PIVEX103", snap), ST_OK);
  DocumentOptions o;
  o.day = EventDay{2026, 5, 3, 540};
  const std::string xml = entry_list_document(snap, o);
  EXPECT_NE(xml.find("<Family>遠藤</Family><Given>琢磨</Given>"), std::string::npos);
  EXPECT_NE(xml.find("<px:Name>遠藤琢磨</px:Name>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<px:Name>山田"), std::string::npos);
  ImportInput in;
  std::string error;
  ASSERT_TRUE(read_entry_list_text("e.xml", xml, "", in.entry_list, error)) << error;
  in.zone = {true, 540};
  const ImportOutput out = build_import_files(in);
  EXPECT_NE(out.entry_file.find(platform::to_sjis("101,遠藤琢磨,えんどう たくま,M21,")), std::string::npos)
      << platform::to_utf8(out.entry_file);
  EXPECT_NE(out.entry_file.find(platform::to_sjis("102,山田　太郎,")), std::string::npos);
}

}  // namespace
}  // namespace pivex::iof
