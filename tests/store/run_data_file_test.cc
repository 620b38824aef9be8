// The run data file: golden bytes, loading, messages, exit statuses, faults.
#include "store/edited_entry.h"
#include "store/run_data_file.h"
#include "entries/run_data_opening.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "platform/sjis_text.h"
#include "store/event_store.h"
#include "store/run_data_format.h"
#include "support/event_fixture.h"
#include "support/golden_file.h"

namespace pivex {
namespace {

using testing::EventFixture;

const std::vector<std::string> kClasses = {
    "! small event",          "&BASE_TIME=9",
    "$F1,5,12:00,30,F2,3,5,1:30,101", "$F2,5,12:30,0,$,0,0,1:30",
    "@M21,F1,1,2:00",         "@W21,F1,2,2:00",
};
const std::vector<std::string> kEntries = {
    "101,山田 太郎,やまだ たろう,M21,10:00,34,東京ＯＬＣ,東京",
    "102,佐藤  花子,さとう はなこ,W21,10:01,27,京都大学,京都",
    "103,鈴木 一郎,すずき いちろう,M21,,45,ＯＬクラブ,大阪",
    "#104,田中 次郎,たなか じろう,m21,10:03,19,,北海道",
};

std::string hex_of(const std::string& bytes) {
  std::ostringstream out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(bytes[i]));
    out << b << ((i % 32 == 31 || i + 1 == bytes.size()) ? "\n" : " ");
  }
  return out.str();
}

std::unique_ptr<EventFixture> small_event() {
  auto fx = std::make_unique<EventFixture>();
  EXPECT_EQ(fx->create(kClasses, kEntries), 0);
  return fx;
}

// Everything the loader rebuilds: slots (links aside), counters, class area.
void expect_same_tables(const Event& a, const Event& b) {
  EXPECT_EQ(encode_class_area(a.class_area), encode_class_area(b.class_area));
  EXPECT_EQ(a.counters.starters, b.counters.starters);
  EXPECT_EQ(a.counters.remaining, b.counters.remaining);
  EXPECT_EQ(a.counters.absent, b.counters.absent);
  EXPECT_EQ(a.counters.latest_finish, b.counters.latest_finish);
  for (int i = 1; i <= END_SLOT; ++i) {
    SCOPED_TRACE(i);
    const EntrySlot& x = a.slot(i);
    const EntrySlot& y = b.slot(i);
    ASSERT_EQ(x.entry_number, y.entry_number);
    if (x.entry_number == ENTRY_END) break;
    EXPECT_EQ(x.class_index, y.class_index);
    EXPECT_EQ(x.status, y.status);
    EXPECT_EQ(x.start, y.start);
    EXPECT_EQ(x.finish, y.finish);
    EXPECT_EQ(x.elapsed, y.elapsed);
  }
}

TEST(RunDataFile, GoldenBytesOfASmallEvent) {
  auto fx = small_event();
  const std::string actual = hex_of(fx->files.contents("RUN_DATA"));
  const std::string path = std::string(PIVEX_SOURCE_DIR) + "/tests/store/golden/small_event.hex";
  std::string golden;
  if (testing::golden_expected(path, actual, golden)) {
    EXPECT_EQ(actual, golden);
  }
  EXPECT_EQ(fx->files.contents("RUN_DATA").size(), 1360u + 114u * 5u);
}

TEST(RunDataFile, LoadingGivesTheSameTablesAndCounters) {
  auto fx = small_event();
  auto created = std::make_unique<Event>(fx->event);
  ASSERT_EQ(fx->reload(), 0);
  expect_same_tables(*created, fx->event);
  EXPECT_EQ(fx->event.counters.starters[0], 3);
  EXPECT_EQ(fx->event.cls(3).starter_count, 2);
  EXPECT_NE(fx->out.text.find(platform::to_sjis("  データファイルのエントリ数  : 4\n")), std::string::npos);
}

TEST(RunDataFile, LoadReadsTheFileInOneRead) {
  auto fx = small_event();
  auto created = std::make_unique<Event>(fx->event);
  // Every read after the load's and the intent file's fails: the load needs
  // no second one, and the records it read stay kept for the lookups after it.
  fx->files.fail_read_after(2, true);
  ASSERT_EQ(fx->reload(), 0);
  expect_same_tables(*created, fx->event);
  EXPECT_NE(fx->out.text.find(platform::to_sjis("  データファイルのエントリ数  : 4\n")), std::string::npos);
  ASSERT_EQ(fx->run_data->read_kept_entry_record(4), ST_FOUND);
  EXPECT_EQ(fx->event.current_record.entry_number, 104);
}

TEST(RunDataFile, LoadListingUnlessQuiet) {
  auto fx = small_event();
  fx->settings.quiet_mode = false;
  fx->out.text.clear();
  ASSERT_EQ(fx->reload(), 0);
  EXPECT_NE(fx->out.text.find(platform::to_sjis(" Rec 1 : 101 山田 太郎\n")), std::string::npos);
  EXPECT_NE(fx->out.text.find(platform::to_sjis(" Rec 4 : 104 田中 次郎\n")), std::string::npos);
  // Quiet (-S): no listing, the count line all the same.
  fx->settings.quiet_mode = true;
  fx->out.text.clear();
  ASSERT_EQ(fx->reload(), 0);
  EXPECT_EQ(fx->out.text, platform::to_sjis("  データファイルのエントリ数  : 4\n"));
}

TEST(RunDataFile, KeywordIsCheckedOnLoad) {
  auto fx = small_event();
  fx->settings.run_data_keyword = "OTHER1";
  EXPECT_EQ(fx->reload(), E_BAD_DATA_FILE);
  // At the cursor in the message attribute after a bell, as every message.
  EXPECT_NE(fx->out.text.find("\033[45m\a" + platform::to_sjis("データファイルが正しくありません : PIVEX103\n") +
                              "\033[0m"),
            std::string::npos);

  // A file carrying another keyword loads when -K names it.
  std::string bytes = fx->files.contents("RUN_DATA");
  bytes.replace(0, 9, std::string("OTHER1\0\0\0", 9));
  fx->files.set("RUN_DATA", bytes);
  EXPECT_EQ(fx->reload(), 0);
  fx->settings.run_data_keyword = "PIVEX103";
  EXPECT_EQ(fx->reload(), E_BAD_DATA_FILE);
  EXPECT_NE(fx->out.text.find(platform::to_sjis("データファイルが正しくありません : OTHER1\n")), std::string::npos);
}

TEST(RunDataFile, FileCreatedUnderAnotherKeywordCarriesTheBuiltInOne) {
  auto fx = std::make_unique<EventFixture>();
  fx->settings.run_data_keyword = "MYEVENT";
  ASSERT_EQ(fx->create(kClasses, kEntries), 0);
  EXPECT_EQ(fx->files.contents("RUN_DATA").substr(0, 9), std::string("PIVEX103\0", 9));
  EXPECT_EQ(fx->reload(), E_BAD_DATA_FILE);
}

TEST(RunDataFile, ShortFileIsReplacedByANewOne) {
  auto fx = std::make_unique<EventFixture>();
  fx->files.set("RUN_DATA", std::string(1359, 'x'));
  ASSERT_EQ(fx->create(kClasses, kEntries), 0);
  EXPECT_EQ(fx->files.contents("RUN_DATA").size(), 1360u + 114u * 5u);
  EXPECT_FALSE(fx->files.exists("RUN_DATA.new"));
  EXPECT_EQ(fx->slot_of(104), 4);
}

TEST(RunDataFile, FileWithoutEntries) {
  auto fx = small_event();
  fx->files.set("RUN_DATA", fx->files.contents("RUN_DATA").substr(0, 1360 + 114));
  ASSERT_EQ(fx->reload(), 0);
  EXPECT_NE(fx->out.text.find(platform::to_sjis("エントリデータがありません")), std::string::npos);
  EXPECT_EQ(fx->out.waits, 1);
  EXPECT_NE(fx->out.text.find(platform::to_sjis("  データファイルのエントリ数  : 0\n")), std::string::npos);
  EXPECT_EQ(fx->event.slot(1).entry_number, ENTRY_END);
}

TEST(RunDataFile, ClassAreaCutShortIsRefused) {
  auto fx = small_event();
  // Larger than 1360 bytes on the directory but a read gives fewer: a failed read of the class area.
  fx->files.fail_read_after(0);
  EXPECT_EQ(fx->reload(), E_BAD_CLASS_DATA);
  EXPECT_NE(fx->out.text.find(platform::to_sjis("クラスデータが正しくありません 0\n")), std::string::npos);
}

TEST(RunDataFile, DeletedRecordAndDnfResult) {
  auto fx = small_event();
  RunDataFile& file = *fx->run_data;
  Event& e = fx->event;
  // Entry 102 gets a DNF, entry 101 a finish; entry 103 is deleted.
  ASSERT_TRUE(fx->read(102));
  e.current_record.stage[0].status = STATUS_RECORDED | STATUS_DNF;
  e.current_record.stage[0].finish = 9000;
  e.current_record.stage[0].elapsed = MARK_DNF;
  ASSERT_EQ(store_edited_entry(file, e), ST_OK);
  ASSERT_TRUE(fx->read(101));
  e.current_record.stage[0].status = STATUS_RECORDED;
  e.current_record.stage[0].finish = 7000;
  e.current_record.stage[0].elapsed = 7000 - 3600;
  ASSERT_EQ(store_edited_entry(file, e), ST_OK);
  ASSERT_TRUE(fx->read(103));
  e.current_record.entry_number = ENTRY_DELETED;
  ASSERT_EQ(store_edited_entry(file, e), ST_OK);
  ASSERT_EQ(file.sync(), ST_OK);
  auto before = std::make_unique<Event>(e);

  fx->settings.quiet_mode = false;
  fx->out.text.clear();
  ASSERT_EQ(fx->reload(), 0);
  expect_same_tables(*before, e);
  EXPECT_EQ(e.slot(2).finish[0], MARK_DNF);
  EXPECT_EQ(e.counters.latest_finish, 7000);
  EXPECT_EQ(e.counters.remaining[0], 1);
  EXPECT_EQ(e.slot(3).entry_number, ENTRY_DELETED);
  EXPECT_EQ(e.slot(3).class_index[0], CLASS_INDEX_DELETED);
  EXPECT_EQ(e.slot(3).class_index[1], CLASS_INDEX_DELETED);
  EXPECT_EQ(fx->out.text.find(" Rec 3 "), std::string::npos);
  EXPECT_EQ(fx->slot_of(104), 4);
  // The next new entry takes the deleted slot and its record.
  EXPECT_EQ(find_or_add_entry(e, *fx->run_data, 200), ST_NEW);
  EXPECT_EQ(e.current_record.slot_index, 3);
}

TEST(RunDataFile, ShortWriteChangesNeitherSlotNorCounters) {
  auto fx = small_event();
  RunDataFile& file = *fx->run_data;
  Event& e = fx->event;
  const std::string bytes_before = fx->files.contents("RUN_DATA");

  // A new entry whose record cannot be written.
  ASSERT_EQ(find_or_add_entry(e, file, 300), ST_NEW);
  e.current_record.stage[0] = {2, 0, 4000, 0, 0, 0};
  const EntrySlot slot_before = e.slot(5);
  fx->files.fail_write_after(0, 50);
  EXPECT_EQ(file.write_entry_record(), E_WRITE);
  EXPECT_EQ(e.slot(5).entry_number, slot_before.entry_number);

  // An edited entry whose record cannot be written.
  ASSERT_TRUE(fx->read(101));
  const EventCounters counters_before = e.counters;
  const EntrySlot edited_before = e.slot(1);
  e.current_record.stage[0].start = MARK_NONE;
  fx->files.fail_write_after(0, 0);
  EXPECT_EQ(store_edited_entry(file, e), E_WRITE);
  EXPECT_EQ(e.counters.starters, counters_before.starters);
  EXPECT_EQ(e.counters.remaining, counters_before.remaining);
  EXPECT_EQ(e.slot(1).start, edited_before.start);
  fx->files.fail_write_after(0, 100);
  EXPECT_EQ(file.write_class_area(), E_WRITE);
  EXPECT_EQ(file.last_error_text(), fx->files.error_text(ENOSPC));
  // A failed sync is reported as a failed write.
  fx->files.fail_sync_after(0);
  EXPECT_EQ(file.sync(), E_WRITE);
}

TEST(RunDataFile, NewSlotTakesTheElapsedMarkAsFinish) {
  auto fx = small_event();
  Event& e = fx->event;
  ASSERT_EQ(find_or_add_entry(e, *fx->run_data, 300), ST_NEW);
  e.current_record.stage[0] = {3, STATUS_RECORDED | STATUS_DNF, 4000, 5000, MARK_DNF, 0};
  ASSERT_EQ(fx->run_data->write_entry_record(), ST_OK);
  const EntrySlot& slot = e.slot(e.current_record.slot_index);
  EXPECT_EQ(slot.entry_number, 300);
  EXPECT_EQ(slot.finish[0], MARK_DNF);
  EXPECT_EQ(slot.start[0], 4000);
  EXPECT_EQ(slot.class_index[0], 3);
}

TEST(RunDataFile, RecordWritesWaitForTheSync) {
  auto fx = small_event();
  const int syncs = fx->files.syncs();
  ASSERT_TRUE(fx->read(101));
  fx->event.current_record.stage[0].status = STATUS_DNS;
  ASSERT_EQ(store_edited_entry(*fx->run_data, fx->event), ST_OK);
  ASSERT_EQ(fx->run_data->write_entry_record(), ST_OK);
  EXPECT_EQ(fx->files.syncs(), syncs);
  ASSERT_EQ(fx->run_data->sync(), ST_OK);
  EXPECT_EQ(fx->files.syncs(), syncs + 1);
}

// Writes left to be synced at the next wait: synced once by the deferred
// sync, covered by any sync before it, and by the end of the object; a
// failure is kept for the screen to show, once.
TEST(RunDataFile, DeferredSyncHappensOnceWhenAskedFor) {
  auto fx = small_event();
  const int syncs = fx->files.syncs();
  EXPECT_EQ(fx->run_data->sync_deferred(), ST_OK);  // nothing asked for
  EXPECT_EQ(fx->files.syncs(), syncs);

  ASSERT_TRUE(fx->read(101));
  ASSERT_EQ(fx->run_data->write_entry_record(), ST_OK);
  fx->run_data->syncs().sync_when_idle();
  EXPECT_TRUE(fx->run_data->syncs().has_deferred_sync());
  EXPECT_EQ(fx->run_data->sync_deferred(), ST_OK);
  EXPECT_EQ(fx->run_data->sync_deferred(), ST_OK);
  EXPECT_EQ(fx->files.syncs(), syncs + 1);

  fx->run_data->syncs().sync_when_idle();
  ASSERT_EQ(fx->run_data->sync(), ST_OK);  // covers what was left
  EXPECT_FALSE(fx->run_data->syncs().has_deferred_sync());
  EXPECT_EQ(fx->run_data->sync_deferred(), ST_OK);
  EXPECT_EQ(fx->files.syncs(), syncs + 2);

  fx->files.fail_sync_after(0);
  fx->run_data->syncs().sync_when_idle();
  EXPECT_EQ(fx->run_data->sync_deferred(), E_WRITE);
  EXPECT_EQ(fx->run_data->syncs().take_error(), E_WRITE);
  EXPECT_EQ(fx->run_data->syncs().take_error(), ST_OK);
  // Still owed: tried again, and a failure in a row is not told twice.
  EXPECT_TRUE(fx->run_data->syncs().has_deferred_sync());
  fx->files.fail_sync_after(0);
  EXPECT_EQ(fx->run_data->sync_deferred(), E_WRITE);
  EXPECT_EQ(fx->run_data->syncs().take_error(), ST_OK);
  EXPECT_EQ(fx->run_data->sync_deferred(), ST_OK);
  EXPECT_FALSE(fx->run_data->syncs().has_deferred_sync());

  // Left to the end of the object: the record survives a power cut after it.
  ASSERT_TRUE(fx->read(101));
  fx->event.current_record.age = 77;
  ASSERT_EQ(fx->run_data->write_entry_record(), ST_OK);
  fx->run_data->syncs().sync_when_idle();
  fx->run_data.reset();
  fx->files.power_loss();
  const std::string image = fx->files.contents(fx->settings.run_data_name);
  EntryRecordBytes bytes{};
  std::copy_n(image.begin() + static_cast<long>(entry_record_offset(fx->slot_of(101))), bytes.size(),
              bytes.begin());
  EntryRecord r;
  decode_entry_record(bytes, r);
  EXPECT_EQ(r.age, 77);
}

TEST(RunDataFile, EditedEntriesKeepTheCountersOfTheLoader) {
  auto fx = small_event();
  RunDataFile& file = *fx->run_data;
  Event& e = fx->event;
  std::mt19937 random(7);
  const TimeValue starts[] = {MARK_NONE, 3600, 4000, MARK_FINAL_OPEN, 0};
  const std::uint8_t statuses[] = {0, STATUS_RECORDED, STATUS_DNS, STATUS_RECORDED | STATUS_DNF, STATUS_REFERENCE};
  const std::uint8_t classes[] = {0, 1, 2, 3, 4};
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    const std::uint16_t number = static_cast<std::uint16_t>(101 + random() % 6);  // 105, 106 are new
    StatusCode found = find_or_add_entry(e, file, number);
    ASSERT_TRUE(found == ST_FOUND || found == ST_NEW);
    EntryRecord& r = e.current_record;
    const int k = static_cast<int>(random() % 2);
    r.stage[k].start = starts[random() % 5];
    r.stage[k].status = statuses[random() % 5];
    r.stage[k].class_index = classes[random() % 5];
    r.stage[k].finish = static_cast<TimeValue>(4000 + random() % 3000);
    r.stage[k].elapsed = (r.stage[k].status & STATUS_DNF) ? MARK_DNF : 100;
    ASSERT_EQ(store_edited_entry(file, e), ST_OK);
  }
  auto kept = std::make_unique<Event>(e);
  ASSERT_EQ(fx->reload(), 0);
  EXPECT_EQ(kept->counters.starters, e.counters.starters);
  EXPECT_EQ(kept->counters.remaining, e.counters.remaining);
  EXPECT_EQ(kept->counters.absent, e.counters.absent);
  for (int c = 1; c <= 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(kept->cls(c).starter_count, e.cls(c).starter_count);
  }
}

TEST(RunDataFile, SecondProgramOnTheSameFileIsRefused) {
  auto fx = small_event();
  const std::string before = fx->files.contents("RUN_DATA");
  auto other_event = std::make_unique<Event>();
  CapturedStartupOutput other_out;
  RunDataFile other(*other_event, fx->settings, fx->files, other_out);
  EXPECT_EQ(open_run_data(other, *other_event, fx->settings, fx->files, other_out), E_FATAL);
  EXPECT_EQ(other_out.errors, platform::to_sjis("  データファイル RUN_DATA は他のプログラムが使用中です\n"));
  EXPECT_EQ(fx->files.contents("RUN_DATA"), before);
  // Once the first one has ended, the file opens.
  fx->run_data.reset();
  EXPECT_EQ(open_run_data(other, *other_event, fx->settings, fx->files, other_out), 0);
}

TEST(RunDataFile, FailedCreationLeavesNoRunData) {
  const struct {
    const char* what;
    StatusCode status;
    void (*arm)(platform::MemoryFileSystem&);
  } cases[] = {
      {"create fails", E_FATAL, [](platform::MemoryFileSystem& f) { f.fail_open(EACCES); }},
      {"class area short", E_WRITE, [](platform::MemoryFileSystem& f) { f.fail_write_after(0, 1000); }},
      {"final class area write", E_WRITE,
       [](platform::MemoryFileSystem& f) { f.fail_write_after(8, 0); }},
      {"an entry record", E_WRITE, [](platform::MemoryFileSystem& f) { f.fail_write_after(6, 30); }},
      {"the placeholder record", E_WRITE, [](platform::MemoryFileSystem& f) { f.fail_write_after(1, 0); }},
      {"final sync", E_WRITE, [](platform::MemoryFileSystem& f) { f.fail_sync_after(0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto fx = std::make_unique<EventFixture>();
    c.arm(fx->files);
    EXPECT_EQ(fx->create(kClasses, kEntries), c.status);
    EXPECT_FALSE(fx->files.exists("RUN_DATA"));
    EXPECT_FALSE(fx->files.exists("RUN_DATA.new"));
  }
  auto fx = std::make_unique<EventFixture>();
  fx->files.fail_write_after(0, 1000);
  EXPECT_EQ(fx->create(kClasses, kEntries), E_WRITE);
  EXPECT_NE(fx->out.text.find(platform::to_sjis("  クラスデータ領域の書込みエラー  1000\n")), std::string::npos);
}

TEST(RunDataFile, ReopenFailureIsReported) {
  auto fx = small_event();
  fx->files.fail_open(ENOENT);
  EXPECT_EQ(fx->run_data->reopen_run_data(), E_FATAL);
  EXPECT_NE(fx->out.text.find(platform::to_sjis("　データファイルのオープンエラー  2\n")), std::string::npos);
  EXPECT_EQ(fx->run_data->read_entry_record(1), E_NO_SUCH_CODE);
  EXPECT_EQ(fx->run_data->write_entry_record(), E_WRITE);
}

TEST(RunDataFile, TruncatedFilesLoadTheWholeRecordsOnly) {
  auto fx = small_event();
  const std::string full = fx->files.contents("RUN_DATA");
  for (std::size_t size = CLASS_AREA_SIZE; size <= full.size(); ++size) {
    SCOPED_TRACE(size);
    fx->files.set("RUN_DATA", full.substr(0, size));
    ASSERT_EQ(fx->reload(), 0);
    const long records = (static_cast<long>(size) - CLASS_AREA_SIZE) / ENTRY_RECORD_SIZE - 1;
    int loaded = 0;
    while (fx->event.slot(loaded + 1).entry_number != ENTRY_END) ++loaded;
    ASSERT_EQ(loaded, std::max(records, 0L));
  }
}

TEST(RunDataFile, RecordReadIsPlacedAtItsOwnSlot) {
  auto fx = small_event();
  std::string bytes = fx->files.contents("RUN_DATA");
  bytes[entry_record_offset(2)] = 4;  // record 2 claims to belong to slot 4
  fx->files.set("RUN_DATA", bytes);
  ASSERT_EQ(fx->reload(), 0);
  ASSERT_TRUE(fx->read(102));
  EXPECT_EQ(fx->event.current_record.slot_index, 2);
}

}  // namespace
}  // namespace pivex

namespace pivex {
namespace {

TEST(RunDataFileLoader, ZeroRecordEndsTheEntriesAndSlot1199NeverHoldsOne) {
  auto fx = small_event();
  std::string bytes = fx->files.contents("RUN_DATA");
  // Record 3 zeroed: entries 1 and 2 remain, record 4 is not taken.
  std::string cut = bytes;
  cut.replace(entry_record_offset(3), ENTRY_RECORD_SIZE, std::string(ENTRY_RECORD_SIZE, '\0'));
  fx->files.set("RUN_DATA", cut);
  ASSERT_EQ(fx->reload(), 0);
  EXPECT_EQ(fx->slot_of(102), 2);
  EXPECT_EQ(fx->slot_of(104), 0);
  EXPECT_EQ(fx->event.counters.starters[0], 2);

  // 1199 records: the 1199th is not loaded, the end mark stays in slot 1199.
  std::string full = bytes.substr(0, entry_record_offset(1));
  EntryRecord r;
  r.stage[0] = {1, 0, 3600, 0, 0, 0};
  for (int i = 1; i <= 1199; ++i) {
    r.slot_index = static_cast<std::uint16_t>(i);
    r.entry_number = static_cast<std::uint16_t>(i + 10);
    const EntryRecordBytes b = encode_entry_record(r);
    full.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  fx->files.set("RUN_DATA", full);
  ASSERT_EQ(fx->reload(), 0);
  EXPECT_EQ(fx->slot_of(1208), 1198);
  EXPECT_EQ(fx->slot_of(1209), 0);
  EXPECT_EQ(fx->event.slot(END_SLOT).entry_number, ENTRY_END);
  EXPECT_EQ(fx->event.counters.starters[0], 1198);
  EXPECT_EQ(find_or_add_entry(fx->event, *fx->run_data, 5), E_TOO_MANY_ENTRIES);
}

}  // namespace
}  // namespace pivex

namespace pivex {
namespace {

// The record of a commit: with nothing else unsynced it is flushed by the
// owed sync; with earlier writes unsynced it is synced alone at once, and
// those writes stay unsynced (a power cut drops them, not the record).
TEST(RunDataFile, CommitRecordIsSyncedAloneWhenOtherWritesWait) {
  auto fx = small_event();
  const std::string name = fx->settings.run_data_name;
  const auto age_on_disk = [&](int slot) {
    return static_cast<unsigned char>(fx->files.contents(name)[entry_record_offset(slot) + RECORD_AGE]);
  };

  // Clean file: written now, on the disk once the flush returns.
  int syncs = fx->files.syncs();
  ASSERT_TRUE(fx->read(101));
  fx->event.current_record.age = 71;
  ASSERT_EQ(fx->run_data->write_record_for_commit(), ST_OK);
  EXPECT_EQ(fx->files.syncs(), syncs);
  EXPECT_EQ(fx->run_data->finish_record_flush(), ST_OK);
  EXPECT_EQ(fx->files.syncs(), syncs + 1);
  EXPECT_FALSE(fx->run_data->syncs().has_unsynced());
  EXPECT_EQ(fx->run_data->finish_record_flush(), ST_OK);  // nothing owed
  EXPECT_EQ(fx->files.syncs(), syncs + 1);

  // Another record waits for its sync: the commit's record goes alone.
  ASSERT_TRUE(fx->read(102));
  fx->event.current_record.age = 72;
  ASSERT_EQ(fx->run_data->write_entry_record(), ST_OK);
  ASSERT_TRUE(fx->read(104));
  fx->event.current_record.age = 74;
  syncs = fx->files.syncs();
  ASSERT_EQ(fx->run_data->write_record_for_commit(), ST_OK);
  EXPECT_EQ(fx->files.syncs(), syncs + 1);
  EXPECT_EQ(fx->run_data->finish_record_flush(), ST_OK);
  EXPECT_EQ(fx->files.syncs(), syncs + 1);
  EXPECT_TRUE(fx->run_data->syncs().has_unsynced());
  const int slot101 = fx->slot_of(101), slot102 = fx->slot_of(102), slot104 = fx->slot_of(104);
  fx->run_data.reset();  // no sync owed: nothing at the end either
  fx->files.power_loss();
  EXPECT_EQ(age_on_disk(slot101), 71);
  EXPECT_EQ(age_on_disk(slot104), 74);
  EXPECT_NE(age_on_disk(slot102), 72);

  // A sync that fails after the write: the record is in the file, E_WRITE.
  ASSERT_EQ(fx->reload(), 0);
  ASSERT_TRUE(fx->read(102));
  fx->event.current_record.age = 62;
  ASSERT_EQ(fx->run_data->write_entry_record(), ST_OK);
  ASSERT_TRUE(fx->read(101));
  fx->event.current_record.age = 61;
  fx->files.fail_sync_after(0);
  ASSERT_EQ(fx->run_data->write_record_for_commit(), ST_OK);
  EXPECT_EQ(fx->run_data->finish_record_flush(), E_WRITE);
  EXPECT_EQ(static_cast<unsigned char>(fx->files.contents(name)[entry_record_offset(slot101) + RECORD_AGE]), 61);
}

}  // namespace
}  // namespace pivex
