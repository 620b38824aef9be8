// The interchange documents of the report tests' event agree with that
// event's participant result list and validate against the schema.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "platform/sjis_text.h"
#include "interchange/iof/iof_documents.h"
#include "reports/report_fixture.h"
#include "support/iof_schema.h"

namespace pivex::iof {
namespace {

std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text of the first element `name` (which may carry attributes, as in
// `Id type="Pivex"`); empty when there is none.
std::string element(const std::string& block, const std::string& name) {
  const std::string open = "<" + name + ">";
  const auto at = block.find(open);
  if (at == std::string::npos) return "";
  const auto end = block.find("</" + name.substr(0, name.find(' ')) + ">", at);
  return block.substr(at + open.size(), end - at - open.size());
}

// One listed entry of a result list: its number, place (0 = none) and the
// status the list's texts stand for.
struct Listed {
  int number;
  int place;
  std::string status;
  bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Listed& l) {
  return os << l.number << "/" << l.place << "/" << l.status;
}

// Reads the participant result list: per class (header line) the entries in
// list order, with the place text of line 1 and the result text of line 2.
std::map<std::string, std::vector<Listed>> read_participant_list(const std::string& sjis) {
  std::map<std::string, std::vector<Listed>> out;
  std::istringstream in(platform::to_utf8(sjis));
  std::string line, current;
  Listed pending{};
  bool have_pending = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const auto bracket = line.rfind('[');
    if (line.find("現在") != std::string::npos) {
      // "Ｍ２１   13:06:00現在": the class name in full-width letters.
      std::string name;
      for (std::size_t i = 0; i < line.size() && line[i] != ' ';) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == 0xEF && i + 2 < line.size()) {  // U+FF01..U+FF5E
          const unsigned cp = ((c & 0x0F) << 12) | ((static_cast<unsigned char>(line[i + 1]) & 0x3F) << 6) |
                              (static_cast<unsigned char>(line[i + 2]) & 0x3F);
          name += static_cast<char>(cp - 0xFEE0);
          i += 3;
        } else {
          name += line[i++];
        }
      }
      current = name;
      out[current];
    } else if (bracket != std::string::npos && line.back() == ']') {
      pending = Listed{std::atoi(line.c_str() + bracket + 1), 0, ""};
      // Place: full-width or ASCII digits in the first characters.
      const std::string head = line.substr(0, std::min<std::size_t>(line.size(), 12));
      int place = 0;
      for (std::size_t i = 0; i < head.size(); ++i) {
        const auto c = static_cast<unsigned char>(head[i]);
        if (c == 0xEF && i + 2 < head.size() && static_cast<unsigned char>(head[i + 1]) == 0xBC &&
            static_cast<unsigned char>(head[i + 2]) >= 0x90 && static_cast<unsigned char>(head[i + 2]) <= 0x99) {
          place = place * 10 + (static_cast<unsigned char>(head[i + 2]) - 0x90);
          i += 2;
        } else if (c >= '0' && c <= '9') {
          place = place * 10 + (c - '0');
        }
      }
      pending.place = place;
      pending.status = line.find("参") != std::string::npos && line.find("参") < 6 ? "NotCompeting" : "";
      have_pending = true;
    } else if (have_pending) {
      std::string status = pending.status;
      if (status.empty()) {
        if (line.find("欠席") != std::string::npos) status = "DidNotStart";
        else if (line.find("失格") != std::string::npos) status = "Disqualified";
        else if (line.find("棄権") != std::string::npos) status = "DidNotFinish";
        else if (line.find("Ｐ") != std::string::npos) status = "MissingPunch";
        else if (line.find("規定外") != std::string::npos) status = line.find("S--:--:--") != std::string::npos ? "DidNotStart" : "OverTime";
        else status = "OK";
      }
      pending.status = status;
      out[current].push_back(pending);
      have_pending = false;
    }
  }
  return out;
}

class IofReportEvent : public ::testing::Test {
 protected:
  void SetUp() override {
    pivex::testing::build_report_event(*h.fx);
    ASSERT_EQ(h.fx->run_data->sync(), ST_OK);
    ASSERT_EQ(decode_snapshot(h.fx->files.contents("RUN_DATA"), "PIVEX103", snap), ST_OK);
    options.event_name_utf8 = "テスト大会";
    options.day = EventDay{2026, 6, 7, 540};
    options.create_time = "2026-06-07T14:00:00+09:00";
  }
  pivex::testing::ReportHarness h;
  RunDataSnapshot snap;
  DocumentOptions options;
};

TEST_F(IofReportEvent, PlacesStatusesAndOrderAgreeWithTheParticipantList) {
  const auto lists = read_participant_list(file_text(PIVEX_SOURCE_DIR "/tests/fixtures/reports/participant_list.txt"));
  ASSERT_EQ(lists.count("M21"), 1u);
  ASSERT_EQ(lists.at("M21").size(), 10u);  // every M21 entry with a result
  EXPECT_EQ(lists.at("M21")[0], (Listed{102, 1, "OK"}));
  const std::string xml = result_list_document(snap, options);
  std::map<std::string, std::vector<Listed>> from_xml;
  for (auto at = xml.find("<ClassResult>"); at != std::string::npos; at = xml.find("<ClassResult>", at + 1)) {
    const std::string block = xml.substr(at, xml.find("</ClassResult>", at) - at);
    const std::string name = element(element(block, "Class"), "Name");
    auto& rows = from_xml[name];
    for (auto p = block.find("<PersonResult>"); p != std::string::npos; p = block.find("<PersonResult>", p + 1)) {
      const std::string person = block.substr(p, block.find("</PersonResult>", p) - p);
      const std::string status = element(person, "Status");
      if (status == "Active") continue;  // still out: not in the result list
      const std::string position = element(person, "Position");
      rows.push_back({std::atoi(element(person, "Id type=\"Pivex\"").c_str()), position.empty() ? 0 : std::atoi(position.c_str()),
                      status});
    }
  }
  for (const auto& [name, rows] : lists) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(from_xml.count(name));
    std::vector<Listed> expected = rows;
    // The list prints the place of a reference result as 参; the document gives it none.
    for (Listed& l : expected) {
      if (l.status == "NotCompeting") l.place = 0;
    }
    // An entry imported without a start time (111) is in no start list and
    // has no result of its own: the list shows it, the document leaves it out.
    std::erase_if(expected, [](const Listed& l) { return l.number == 111; });
    EXPECT_EQ(from_xml[name], expected);
  }
  // Entries still out follow the ranked ones: 110 in M21, 202 in F1, 203 in W21.
  EXPECT_NE(xml.find("<Id type=\"Pivex\">110</Id>"), std::string::npos);
  EXPECT_NE(xml.find("status=\"Snapshot\""), std::string::npos);
  EXPECT_EQ(xml.find("<Id type=\"Pivex\">111</Id>"), std::string::npos);
}

TEST_F(IofReportEvent, FinalWithBibsCarriesThemInBothDocuments) {
  const std::string results = result_list_document(snap, options);
  const std::string starts = start_list_document(snap, options);
  // F1 numbers bibs from 101 in start order: 101 (12:00), 102 (12:01), 202, 201.
  for (const std::string* xml : {&results, &starts}) {
    const auto f1 = xml->find("<Name>F1</Name>");
    ASSERT_NE(f1, std::string::npos);
    const std::string f1_block = xml->substr(f1, xml->find("<Name>F2</Name>") - f1);
    EXPECT_NE(f1_block.find("<Id type=\"Pivex\">102</Id>"), std::string::npos);
    EXPECT_NE(f1_block.find("<BibNumber>102</BibNumber>"), std::string::npos);
    EXPECT_NE(f1_block.find("<BibNumber>104</BibNumber>"), std::string::npos);
  }
  EXPECT_EQ(starts.find("<Name>M70</Name>"), std::string::npos) << "a class without entries has no ClassStart";
}

TEST_F(IofReportEvent, BothDocumentsValidateAgainstTheSchema) {
  const std::string xsd = pivex::testing::iof_schema_path();
  if (!std::filesystem::exists(xsd)) GTEST_SKIP() << "IOF schema not found at " << xsd << "; validation skipped";
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint not installed; validation skipped";
  const auto dir = std::filesystem::temp_directory_path() / ("pivex-iof-ev-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const auto& [name, xml] : {std::pair{"results.xml", result_list_document(snap, options)},
                                  std::pair{"starts.xml", start_list_document(snap, options)}}) {
    SCOPED_TRACE(name);
    std::ofstream(dir / name) << xml;
    const std::string cmd = "xmllint --nonet --noout --schema '" + xsd + "' '" + (dir / name).string() + "' 2>'" +
                            (dir / "lint.txt").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << file_text(dir / "lint.txt");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pivex::iof
