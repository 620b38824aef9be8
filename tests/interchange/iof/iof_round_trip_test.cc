// The entry list round trip: the sample event exported as an EntryList,
// imported with pivex-iof import, and imported again into a run data file
// gives the same entries; every document of the new event validates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "interchange/iof/iof_documents.h"
#include "interchange/iof/iof_import.h"
#include "store/event_store.h"
#include "support/event_fixture.h"
#include "support/iof_schema.h"

namespace pivex::iof {
namespace {

namespace fs = std::filesystem;

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::unique_ptr<testing::EventFixture> open_event(const std::string& classes, const std::string& entries) {
  auto fx = std::make_unique<testing::EventFixture>();
  fx->files.set(fx->settings.class_file_name, classes);
  fx->files.set(fx->settings.entry_file_name, entries);
  fx->run_data = std::make_unique<RunDataFile>(fx->event, fx->settings, fx->files, fx->out);
  EXPECT_EQ(open_run_data(*fx->run_data, fx->event, fx->settings, fx->files, fx->out), 0);
  EXPECT_EQ(fx->run_data->sync(), ST_OK);
  return fx;
}

RunDataSnapshot snapshot_of(testing::EventFixture& fx) {
  RunDataSnapshot snap;
  EXPECT_EQ(decode_snapshot(fx.files.contents(fx.settings.run_data_name), "PIVEX103", snap), ST_OK);
  return snap;
}

// What an entry is, as the participant list would show it.
struct Entry {
  std::string name, reading, club, prefecture, class_name;
  int age = 0;
  long start_clock = -1;  // seconds of the day, -1 = none
  bool operator==(const Entry&) const = default;
};

std::map<int, Entry> entries_of(const RunDataSnapshot& snap) {
  std::map<int, Entry> out;
  for (int i = 1; i <= snap.entry_count; ++i) {
    const EntryRecord& r = snap.records[static_cast<std::size_t>(i)];
    Entry e;
    e.name = field_text(r.name);
    e.reading = field_text(r.reading);
    e.club = field_text(r.club);
    e.prefecture = field_text(r.prefecture);
    e.class_name = class_name(snap.event.cls(r.stage[0].class_index));
    e.age = r.age;
    if (!is_mark(r.stage[0].start)) e.start_clock = snap.event.base_hour() * 3600L + r.stage[0].start;
    out[r.entry_number] = e;
  }
  return out;
}

class IofRoundTrip : public ::testing::TestWithParam<bool> {};

// With the event's CLASS.IN beside it (kept as it is), and without one (made
// with the stated defaults: the base hour from the earliest start).
TEST_P(IofRoundTrip, SameEntriesAfterExportAndImport) {
  const bool keep_class_file = GetParam();
  const fs::path dir = fs::temp_directory_path() /
                       ("pivex-round-" + std::to_string(::getpid()) + (keep_class_file ? "-kept" : "-new"));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string sample = PIVEX_SOURCE_DIR "/examples/sample/";
  const auto original = open_event(file_bytes(sample + "CLASS.IN"), file_bytes(sample + "ENTRY.IN"));
  RunDataSnapshot before = snapshot_of(*original);
  ASSERT_GT(before.entry_count, 100);

  DocumentOptions doc;
  doc.event_name_utf8 = "みどり山大会";
  doc.day = EventDay{2026, 5, 3, 540};
  doc.create_time = "2026-05-03T08:00:00+09:00";
  std::ofstream(dir / "EntryList.xml", std::ios::binary) << entry_list_document(before, doc);
  if (keep_class_file) fs::copy_file(sample + "CLASS.IN", dir / "CLASS.IN");

  platform::PosixFileSystem disk;
  ImportOptions o;
  o.entry_list_path = (dir / "EntryList.xml").string();
  o.class_file = (dir / "CLASS.IN").string();
  o.entry_file = (dir / "ENTRY.IN").string();
  // The event's zone, as the document was written (start times in another
  // zone would be converted to it).
  o.has_utc_offset = true;
  o.utc_offset_minutes = doc.day.utc_offset_minutes;
  std::vector<std::string> listing;
  std::string error;
  ASSERT_EQ(import_entry_list(disk, o, listing, error), 0) << error;
  ASSERT_FALSE(listing.empty());
  EXPECT_NE(listing.back().find("除外 0 件"), std::string::npos) << listing.back();
  if (keep_class_file) {
    EXPECT_EQ(file_bytes(dir / "CLASS.IN"), file_bytes(sample + "CLASS.IN"));
  }

  const auto imported = open_event(file_bytes(dir / "CLASS.IN"), file_bytes(dir / "ENTRY.IN"));
  EXPECT_EQ(imported->out.waits, 0) << imported->out.text;
  RunDataSnapshot after = snapshot_of(*imported);
  const auto want = entries_of(before);
  const auto got = entries_of(after);
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [number, entry] : want) {
    SCOPED_TRACE(number);
    ASSERT_EQ(got.count(number), 1u);
    EXPECT_EQ(got.at(number).name, entry.name);
    EXPECT_EQ(got.at(number).reading, entry.reading);
    EXPECT_EQ(got.at(number).club, entry.club);
    EXPECT_EQ(got.at(number).prefecture, entry.prefecture);
    EXPECT_EQ(got.at(number).class_name, entry.class_name);
    EXPECT_EQ(got.at(number).age, entry.age);
    EXPECT_EQ(got.at(number).start_clock, entry.start_clock);
  }

  // Every document of the new event validates against the schema.
  const std::string xsd = pivex::testing::iof_schema_path();
  if (!fs::exists(xsd) || std::system("command -v xmllint >/dev/null 2>&1") != 0) {
    fs::remove_all(dir);
    GTEST_SKIP() << "IOF schema (" << xsd << ") or xmllint missing; validation skipped";
  }
  for (const auto& [name, xml] : {std::pair{"results.xml", result_list_document(after, doc)},
                                  std::pair{"starts.xml", start_list_document(after, doc)},
                                  std::pair{"entries.xml", entry_list_document(after, doc)},
                                  std::pair{"EntryList.xml", std::string()}}) {
    SCOPED_TRACE(name);
    if (!xml.empty()) std::ofstream(dir / name, std::ios::binary) << xml;
    const std::string cmd = "xmllint --nonet --noout --schema '" + xsd + "' '" + (dir / name).string() + "' 2>'" +
                            (dir / "lint.txt").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << file_bytes(dir / "lint.txt");
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(ClassFile, IofRoundTrip, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Kept" : "Made"; });

}  // namespace
}  // namespace pivex::iof
