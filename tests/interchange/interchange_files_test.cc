// Every file the interchange programs read or write goes through the file
// system seam, so a fault of the disk (a refused create, a short write, a
// failed sync or rename) reaches them: the file in place keeps its old bytes
// whole, no temporary file is left, and the message names the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>

#include "interchange/html/live_publish.h"
#include "interchange/iof/iof_export.h"
#include "interchange/iof/iof_import.h"
#include "reports/report_fixture.h"

namespace pivex {
namespace {

std::string fixture_text(const std::string& name) {
  std::ifstream in(std::string(PIVEX_SOURCE_DIR "/tests/fixtures/iof/") + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Job {
  const char* name;
  std::string destination;  // the file whose old bytes must survive a fault
  bool synced;              // whether the job syncs what it writes
  std::function<int(platform::FileSystem&, std::string&)> run;
};

std::vector<Job> jobs() {
  iof::ExportOptions exports;
  exports.results_path = "ResultList.xml";
  exports.starts_path = "StartList.xml";
  exports.date = "2026-05-03";
  iof::ImportOptions imports;
  imports.entry_list_path = "in.xml";
  imports.class_file = "CLASS.IN";
  imports.entry_file = "ENTRY.IN";
  imports.force = true;
  live::LiveOptions pages;
  pages.dir = "live";
  return {
      {"export", "ResultList.xml", true,
       [=](platform::FileSystem& f, std::string& e) { return iof::export_once(f, exports, e); }},
      {"import", "ENTRY.IN", true,
       [=](platform::FileSystem& f, std::string& e) {
         std::vector<std::string> listing;
         return iof::import_entry_list(f, imports, listing, e);
       }},
      {"live pages", "live/index.html", false,
       [=](platform::FileSystem& f, std::string& e) { return live::write_live_pages(f, pages, e); }},
  };
}

struct Fault {
  const char* name;
  bool needs_sync;  // a sync fault reaches only a job that syncs
  std::function<void(platform::MemoryFileSystem&)> arm;
};

const Fault kFaults[] = {
    {"create refused", false, [](platform::MemoryFileSystem& f) { f.fail_open(EACCES); }},
    {"disk full", false, [](platform::MemoryFileSystem& f) { f.fail_write_after(0, 0, true); }},
    {"write error", false, [](platform::MemoryFileSystem& f) { f.fail_write_after(0, -1, true); }},
    {"sync fails", true, [](platform::MemoryFileSystem& f) { f.fail_sync_after(0, true); }},
    {"machine stops", false, [](platform::MemoryFileSystem& f) { f.stop_after(0); }},
};

class InterchangeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    pivex::testing::build_report_event(*h.fx);
    ASSERT_EQ(h.fx->run_data->sync(), ST_OK);
  }
  // A fresh disk holding the event, the entry list and an old version of
  // every destination.
  void fill(platform::MemoryFileSystem& disk, const Job& job) {
    disk.set("RUN_DATA", h.fx->files.contents("RUN_DATA"));
    disk.set("in.xml", fixture_text("entry_list.xml"));
    disk.set(job.destination, "old");
  }
  pivex::testing::ReportHarness h;
};

TEST_F(InterchangeFiles, EveryJobWritesThroughTheSeam) {
  for (const Job& job : jobs()) {
    SCOPED_TRACE(job.name);
    platform::MemoryFileSystem disk;
    fill(disk, job);
    std::string error;
    ASSERT_EQ(job.run(disk, error), 0) << error;
    EXPECT_NE(disk.contents(job.destination), "old");
    EXPECT_GT(disk.contents(job.destination).size(), 100u);
    for (const std::string& name : disk.names()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
}

TEST_F(InterchangeFiles, AFaultKeepsTheOldFileWholeAndNamesIt) {
  for (const Job& job : jobs()) {
    for (const Fault& fault : kFaults) {
      if (fault.needs_sync && !job.synced) continue;
      SCOPED_TRACE(std::string(job.name) + ": " + fault.name);
      platform::MemoryFileSystem disk;
      fill(disk, job);
      fault.arm(disk);
      std::string error;
      EXPECT_EQ(job.run(disk, error), 1);
      EXPECT_NE(error.find(" に書き込めません"), std::string::npos) << error;
      EXPECT_EQ(disk.contents(job.destination), "old");
      for (const std::string& name : disk.names()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
  }
}

TEST_F(InterchangeFiles, TheLivePagesNeverSyncAndTheDocumentsAlwaysDo) {
  for (const Job& job : jobs()) {
    SCOPED_TRACE(job.name);
    platform::MemoryFileSystem disk;
    fill(disk, job);
    const int syncs_before = disk.syncs();
    std::string error;
    ASSERT_EQ(job.run(disk, error), 0) << error;
    if (job.synced) {
      EXPECT_GE(disk.syncs() - syncs_before, 1);
    } else {
      EXPECT_EQ(disk.syncs(), syncs_before);
    }
  }
}

// The export reads the card file beside the run data file through the seam.
TEST_F(InterchangeFiles, TheExportTakesTheCardsBesideTheRunData) {
  platform::MemoryFileSystem disk;
  disk.set("RUN_DATA", h.fx->files.contents("RUN_DATA"));
  disk.set("CARD.IN", "101,2045301\r\n");
  iof::ExportOptions o;
  o.date = "2026-05-03";
  o.entries_path = "EntryList.xml";
  std::string error;
  ASSERT_EQ(iof::export_once(disk, o, error), 0) << error;
  EXPECT_NE(disk.contents("ResultList.xml").find("<ControlCard>2045301</ControlCard>"), std::string::npos);
  EXPECT_NE(disk.contents("EntryList.xml").find("<ControlCard>2045301</ControlCard>"), std::string::npos);
  EXPECT_EQ(disk.contents("StartList.xml").find("<ControlCard>"), std::string::npos);
}

TEST_F(InterchangeFiles, APageFolderThatIsAFileIsRefused) {
  platform::MemoryFileSystem disk;
  disk.set("RUN_DATA", h.fx->files.contents("RUN_DATA"));
  disk.set("live", "a file");
  live::LiveOptions pages;
  pages.dir = "live";
  std::string error;
  EXPECT_EQ(live::write_live_pages(disk, pages, error), 1);
  EXPECT_EQ(error, "live はフォルダではありません");
  EXPECT_EQ(disk.contents("live"), "a file");
}

}  // namespace
}  // namespace pivex
