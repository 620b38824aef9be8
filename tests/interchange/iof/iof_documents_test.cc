#include "interchange/iof/iof_documents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <unistd.h>

#include "support/event_fixture.h"
#include "platform/sjis_text.h"
#include "results/class_ranking.h"
#include "store/event_store.h"
#include "support/iof_schema.h"

namespace pivex::iof {
namespace {

// One preliminary class with every kind of outcome, and a final with bibs.
class IofDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    fx = std::make_unique<pivex::testing::EventFixture>();
    ASSERT_EQ(fx->create({"&BASE_TIME=9", "@M21,F1,1,1:00", "$F1,10,12:00,60,*,3,6,1:30,101"},
                         {
                             "101,山田 太郎,やまだ たろう,M21,9:30,25,東京OLC,東京",
                             "102,鈴木 花子,すずき はなこ,M21,9:32,31,京葉OL,千葉",
                             "103,佐藤 一郎,さとう いちろう,M21,9:34,40,<R&D>,東京",
                             "104,田中 次郎,たなか じろう,M21,9:36,22,東京OLC,東京",
                             "105,伊藤 三郎,いとう さぶろう,M21,9:38,28,,神奈川",
                             "106,渡辺 四郎,わたなべ しろう,M21,9:40,33,京葉OL,千葉",
                             "107,山本 五郎,やまもと ごろう,M21,9:42,35,京葉OL,千葉",
                             "108,中村 六郎,なかむら ろくろう,M21,9:44,29,東京OLC,東京",
                             "109,小林 七郎,こばやし しちろう,M21,9:46,30,東京OLC,東京",
                         }),
              0);
  }

  // Commits a result the way the finish screen stores it.
  void commit(std::uint16_t number, std::uint8_t status, TimeValue elapsed) {
    ASSERT_TRUE(fx->read(number));
    EntryRecord& r = fx->event.current_record;
    StageResult& s = r.stage[0];
    s.status = static_cast<std::uint8_t>(status | STATUS_RECORDED);
    s.elapsed = elapsed;
    s.finish = is_mark(elapsed) ? elapsed : static_cast<TimeValue>(s.start + elapsed);
    EntrySlot& slot = fx->event.slot(r.slot_index);
    slot.status[0] = s.status;
    slot.elapsed[0] = s.elapsed;
    slot.finish[0] = s.finish;
    if (!is_mark(s.finish) && s.finish > fx->event.counters.latest_finish) fx->event.counters.latest_finish = s.finish;
    ASSERT_EQ(fx->run_data->write_entry_record(), ST_OK);
  }

  // Disqualifies a runner after the finish, as the status panel does: the
  // finish stays, the elapsed field takes the mark.
  void disqualify(std::uint16_t number) {
    ASSERT_TRUE(fx->read(number));
    StageResult& s = fx->event.current_record.stage[0];
    s.status |= STATUS_DNQ;
    s.elapsed = MARK_DNQ;
    EntrySlot& slot = fx->event.slot(fx->event.current_record.slot_index);
    slot.status[0] = s.status;
    slot.elapsed[0] = s.elapsed;
    ASSERT_EQ(fx->run_data->write_entry_record(), ST_OK);
  }

  RunDataSnapshot snapshot() {
    EXPECT_EQ(fx->run_data->sync(), ST_OK);
    RunDataSnapshot snap;
    EXPECT_EQ(decode_snapshot(fx->files.contents("RUN_DATA"), "PIVEX103", snap), ST_OK);
    return snap;
  }

  DocumentOptions options() {
    DocumentOptions o;
    o.event_name_utf8 = "春の大会 & <テスト>";
    o.day = EventDay{2026, 4, 12, 540};
    o.create_time = "2026-04-12T15:00:00+09:00";
    return o;
  }

  std::unique_ptr<pivex::testing::EventFixture> fx;
};

// The text between the n-th "<PersonResult>" and its end.
std::vector<std::string> person_blocks(const std::string& xml, const char* tag) {
  std::vector<std::string> out;
  const std::string open = std::string("<") + tag + ">";
  const std::string close = std::string("</") + tag + ">";
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    out.push_back(xml.substr(at, xml.find(close, at) - at));
  }
  return out;
}

// The text of the first element `name` (which may carry attributes, as in
// `Id type="Pivex"`) in a block; "-" when there is none.
std::string element(const std::string& block, const std::string& name) {
  const std::string open = "<" + name + ">";
  const auto at = block.find(open);
  if (at == std::string::npos) return "-";
  const auto end = block.find("</" + name.substr(0, name.find(' ')) + ">", at);
  return block.substr(at + open.size(), end - at - open.size());
}

const std::string kEntryId = "Id type=\"Pivex\"";

// Disqualified after finishing: the finish stays in the file (the elapsed
// field holds the mark) and the list gives it, with the time, beside the
// status; disqualified without a finish, neither.
TEST_F(IofDocuments, ADisqualifiedRunnersFinishIsWritten) {
  commit(101, 0, 40 * 60);
  disqualify(101);
  commit(102, STATUS_DNQ, MARK_DNQ);
  rank_class(fx->event, *fx->run_data, 1);
  RunDataSnapshot snap = snapshot();
  const std::string xml = result_list_document(snap, options());
  std::map<std::string, std::string> by_id;
  for (const std::string& b : person_blocks(xml, "PersonResult")) by_id[element(b, kEntryId)] = b;
  EXPECT_EQ(element(by_id.at("101"), "Status"), "Disqualified") << by_id.at("101");
  EXPECT_EQ(element(by_id.at("101"), "StartTime"), "2026-04-12T09:30:00+09:00");
  EXPECT_EQ(element(by_id.at("101"), "FinishTime"), "2026-04-12T10:10:00+09:00");
  EXPECT_EQ(element(by_id.at("101"), "Time"), "2400") << by_id.at("101");
  EXPECT_EQ(element(by_id.at("101"), "Position"), "-");
  EXPECT_EQ(element(by_id.at("102"), "Status"), "Disqualified");
  EXPECT_EQ(element(by_id.at("102"), "FinishTime"), "-");
  EXPECT_EQ(element(by_id.at("102"), "Time"), "-");
}

TEST_F(IofDocuments, ResultListInRankingOrderWithStatusesAndPlaces) {
  commit(101, 0, 40 * 60);             // 40:00
  commit(102, 0, 35 * 60);             // 35:00, started later than 101? no: 9:32
  commit(103, 0, 35 * 60);             // tie with 102, started later: listed first
  commit(104, 0, 70 * 60);             // over the 1:00 limit
  commit(105, STATUS_DNF, MARK_DNF);
  commit(106, STATUS_DNS, MARK_DNS);
  commit(107, STATUS_PENALTY, MARK_PENALTY + 2);
  commit(108, STATUS_REFERENCE, 30 * 60);  // reference result, numbered but not competing
  // 109 is still out.
  rank_class(fx->event, *fx->run_data, 1);

  RunDataSnapshot snap = snapshot();
  const std::string xml = result_list_document(snap, options());
  EXPECT_NE(xml.find("status=\"Snapshot\""), std::string::npos);
  EXPECT_NE(xml.find("<Name>春の大会 &amp; &lt;テスト&gt;</Name>"), std::string::npos);
  EXPECT_NE(xml.find("<Organisation><Id>3</Id><Name>&lt;R&amp;D&gt;</Name></Organisation>"), std::string::npos);

  const auto blocks = person_blocks(xml, "PersonResult");
  // TimeBehind for placed OK results, counted from place 1 (the reference
  // result holds it: the list numbers it like any other); the penalty count
  // as a score.
  struct Row {
    const char* id;
    const char* status;
    const char* position;
    const char* time;
    const char* behind;
    const char* penalty;
  };
  const Row expected[] = {
      {"108", "NotCompeting", "-", "1800", "-", "-"}, {"103", "OK", "2", "2100", "300", "-"},
      {"102", "OK", "2", "2100", "300", "-"},        {"101", "OK", "4", "2400", "600", "-"},
      {"104", "OverTime", "-", "4200", "-", "-"},    {"107", "MissingPunch", "-", "-", "-", "2"},
      {"105", "DidNotFinish", "-", "-", "-", "-"},   {"106", "DidNotStart", "-", "-", "-", "-"},
      {"109", "Active", "-", "-", "-", "-"},
  };
  ASSERT_EQ(blocks.size(), std::size(expected));
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(element(blocks[i], kEntryId), expected[i].id);
    EXPECT_EQ(element(blocks[i], "Status"), expected[i].status);
    EXPECT_EQ(element(blocks[i], "Position"), expected[i].position);
    EXPECT_EQ(element(blocks[i], "Time"), expected[i].time);
    EXPECT_EQ(element(blocks[i], "TimeBehind"), expected[i].behind);
    EXPECT_EQ(element(blocks[i], "Score type=\"Penalty\""), expected[i].penalty);
  }
  EXPECT_EQ(element(blocks[3], "StartTime"), "2026-04-12T09:30:00+09:00");
  EXPECT_EQ(element(blocks[3], "FinishTime"), "2026-04-12T10:10:00+09:00");
  EXPECT_EQ(element(blocks[3], "Family"), "山田");
  EXPECT_EQ(element(blocks[3], "Given"), "太郎");
  // The places agree with those the ranking stored in the records.
  ASSERT_TRUE(fx->read(101));
  EXPECT_EQ(fx->event.current_record.stage[0].place, 4);
}

// Every document names the event and carries one race of the same name
// and date; clubs are numbered by first appearance in entry-number order,
// the same in every document.
TEST_F(IofDocuments, EventRaceAndClubNumbers) {
  RunDataSnapshot snap = snapshot();
  const std::string race =
      "    <Race>\n      <RaceNumber>1</RaceNumber>\n      <Name>春の大会 &amp; &lt;テスト&gt;</Name>\n"
      "      <StartTime><Date>2026-04-12</Date></StartTime>\n    </Race>\n";
  for (const std::string& xml : {result_list_document(snap, options()), start_list_document(snap, options()),
                                 entry_list_document(snap, options())}) {
    EXPECT_NE(xml.find("    <StartTime><Date>2026-04-12</Date></StartTime>\n" + race), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Organisation><Id>1</Id><Name>東京OLC</Name>"), std::string::npos);
    EXPECT_NE(xml.find("<Organisation><Id>2</Id><Name>京葉OL</Name>"), std::string::npos);
    EXPECT_EQ(xml.find("<Organisation><Id>4</Id>"), std::string::npos) << "105 has no club";
    EXPECT_EQ(xml.find("<Given></Given>"), std::string::npos);
  }
}

// The entry list: every entry by number with its classes (the final once it
// has one), and what only a receiving Pivex reads in the extension element.
TEST_F(IofDocuments, EntryListCarriesEveryEntry) {
  RunDataSnapshot snap = snapshot();
  EntrySlot& slot = snap.event.slot(2);  // 102 goes to the final F1
  slot.class_index[1] = 2;
  slot.start[1] = static_cast<TimeValue>(3 * 3600);
  snap.records[2].stage[1].class_index = 2;
  snap.records[2].stage[1].start = slot.start[1];
  const std::string xml = entry_list_document(snap, options());
  const auto blocks = person_blocks(xml, "PersonEntry");
  ASSERT_EQ(blocks.size(), 9u);
  EXPECT_EQ(element(blocks[0], kEntryId), "101");
  EXPECT_NE(blocks[0].find("<Name><Family>山田</Family><Given>太郎</Given></Name>"), std::string::npos);
  EXPECT_NE(blocks[0].find("<Class><Id>1</Id><Name>M21</Name></Class>\n    <RaceNumber>"), std::string::npos);
  EXPECT_EQ(element(blocks[0], "px:StartTime"), "2026-04-12T09:30:00+09:00");
  EXPECT_EQ(element(blocks[0], "px:Reading"), "やまだ たろう");
  EXPECT_EQ(element(blocks[0], "px:Age"), "25");
  EXPECT_EQ(element(blocks[0], "px:Prefecture"), "東京");
  EXPECT_EQ(element(blocks[0], "px:BibNumber"), "-");
  EXPECT_NE(blocks[1].find("<Class><Id>1</Id><Name>M21</Name></Class>\n    <Class><Id>2</Id><Name>F1</Name></Class>"),
            std::string::npos);
  EXPECT_EQ(element(blocks[1], "px:BibNumber"), "101");
  EXPECT_EQ(element(blocks[4], "Organisation"), "-") << "105 has no club";
}

TEST_F(IofDocuments, CompleteWhenNobodyIsOut) {
  for (std::uint16_t n = 101; n <= 109; ++n) commit(n, 0, static_cast<TimeValue>(1800 + n));
  RunDataSnapshot snap = snapshot();
  const std::string xml = result_list_document(snap, options());
  EXPECT_NE(xml.find("status=\"Complete\""), std::string::npos);
}

TEST_F(IofDocuments, StartListInStartOrderWithBibs) {
  RunDataSnapshot snap = snapshot();
  // Put two entries into the final, which numbers bibs from 101.
  for (int i : {1, 2}) {
    EntrySlot& slot = snap.event.slot(i);
    slot.class_index[1] = 2;
    slot.start[1] = static_cast<TimeValue>(3 * 3600 + (3 - i) * 60);
    snap.records[static_cast<std::size_t>(i)].stage[1].class_index = 2;
    snap.records[static_cast<std::size_t>(i)].stage[1].start = slot.start[1];
  }
  const std::string xml = start_list_document(snap, options());
  const auto blocks = person_blocks(xml, "PersonStart");
  ASSERT_EQ(blocks.size(), 11u);
  EXPECT_EQ(element(blocks[0], kEntryId), "101");
  EXPECT_EQ(element(blocks[0], "StartTime"), "2026-04-12T09:30:00+09:00");
  EXPECT_EQ(element(blocks[0], "BibNumber"), "-");
  // Final: entry 102 starts first (12:01), then 101 (12:02).
  EXPECT_EQ(element(blocks[9], kEntryId), "102");
  EXPECT_EQ(element(blocks[9], "BibNumber"), "101");
  EXPECT_EQ(element(blocks[10], kEntryId), "101");
  EXPECT_EQ(element(blocks[10], "BibNumber"), "102");
  EXPECT_EQ(element(blocks[10], "StartTime"), "2026-04-12T12:02:00+09:00");
}

TEST_F(IofDocuments, DocumentsValidateAgainstTheSchema) {
  const std::string xsd = pivex::testing::iof_schema_path();
  if (!std::filesystem::exists(xsd)) GTEST_SKIP() << "IOF schema not found at " << xsd << "; validation skipped";
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint not installed";
  commit(101, 0, 40 * 60);
  commit(105, STATUS_DNF, MARK_DNF);
  commit(107, STATUS_PENALTY, MARK_PENALTY + 12);
  commit(108, STATUS_REFERENCE, 30 * 60);
  commit(109, 0, 45 * 60);
  disqualify(109);  // FinishTime and Time beside Disqualified
  rank_class(fx->event, *fx->run_data, 1);
  RunDataSnapshot snap = snapshot();
  const auto dir = std::filesystem::temp_directory_path() / ("pivex-iof-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const auto& [name, xml] : {std::pair{"results.xml", result_list_document(snap, options())},
                                  std::pair{"starts.xml", start_list_document(snap, options())},
                                  std::pair{"entries.xml", entry_list_document(snap, options())}}) {
    SCOPED_TRACE(name);
    const auto path = dir / name;
    std::ofstream(path) << xml;
    const std::string cmd = "xmllint --nonet --noout --schema '" + xsd + "' '" + path.string() + "' 2>" +
                            (dir / "lint.txt").string();
    EXPECT_EQ(std::system(cmd.c_str()), 0) << std::ifstream(dir / "lint.txt").rdbuf();
  }
  std::filesystem::remove_all(dir);
}

// The cards of the card file go back out as ControlCard, in the entry list
// and the result list, where the standard puts them, and the documents stay
// valid.
TEST_F(IofDocuments, CardsOfTheCardFileAreWrittenBack) {
  commit(101, 0, 40 * 60);
  rank_class(fx->event, *fx->run_data, 1);
  RunDataSnapshot snap = snapshot();
  const CardTable cards = CardTable::parse("! cards\r\n101,2045301\r\n101,7000001\r\n102,511234\r\n");
  DocumentOptions o = options();
  o.cards = &cards;
  const std::string entries = entry_list_document(snap, o);
  const std::string results = result_list_document(snap, o);
  std::map<std::string, std::string> entry_of, result_of;
  for (const std::string& b : person_blocks(entries, "PersonEntry")) entry_of[element(b, kEntryId)] = b;
  for (const std::string& b : person_blocks(results, "PersonResult")) result_of[element(b, kEntryId)] = b;
  EXPECT_NE(entry_of.at("101").find("</Organisation>\n    <ControlCard>2045301</ControlCard>\n    <ControlCard>7000001"
                                    "</ControlCard>\n    <Class>"),
            std::string::npos)
      << entry_of.at("101");
  EXPECT_EQ(element(entry_of.at("102"), "ControlCard"), "511234");
  EXPECT_EQ(element(entry_of.at("103"), "ControlCard"), "-");
  EXPECT_NE(result_of.at("101").find("<Status>OK</Status>\n        <ControlCard>2045301</ControlCard>"), std::string::npos)
      << result_of.at("101");
  EXPECT_EQ(element(result_of.at("102"), "ControlCard"), "511234");
  const std::string xsd = pivex::testing::iof_schema_path();
  if (!std::filesystem::exists(xsd)) GTEST_SKIP() << "IOF schema not found at " << xsd << "; validation skipped";
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint not installed";
  const auto dir = std::filesystem::temp_directory_path() / ("pivex-iof-cards-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const auto& [name, xml] : {std::pair{"results.xml", results}, std::pair{"entries.xml", entries}}) {
    SCOPED_TRACE(name);
    std::ofstream(dir / name) << xml;
    const std::string cmd = "xmllint --nonet --noout --schema '" + xsd + "' '" + (dir / name).string() + "' 2>" +
                            (dir / "lint.txt").string();
    EXPECT_EQ(std::system(cmd.c_str()), 0) << std::ifstream(dir / "lint.txt").rdbuf();
  }
  std::filesystem::remove_all(dir);
}

TEST(IofSnapshot, RefusesShortImagesAndOtherKeywords) {
  RunDataSnapshot snap;
  EXPECT_EQ(decode_snapshot(std::string(100, '\0'), "PIVEX103", snap), E_BAD_CLASS_DATA);
  std::string image(1360 + 114, '\0');
  image.replace(0, 8, "OTHER001");
  EXPECT_EQ(decode_snapshot(image, "PIVEX103", snap), E_BAD_DATA_FILE);
  EXPECT_EQ(decode_snapshot(image, "OTHER001", snap), ST_OK);
  EXPECT_EQ(snap.entry_count, 0);
  // A record cut short at the end (being written) is left out.
  image += std::string(50, '\x01');
  EXPECT_EQ(decode_snapshot(image, "OTHER001", snap), ST_OK);
  EXPECT_EQ(snap.entry_count, 0);
}

}  // namespace
}  // namespace pivex::iof
