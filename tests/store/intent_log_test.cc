// The intent file on its own: what start-up makes of each state a cut can
// leave it in.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "store/event.h"
#include "store/intent_log.h"
#include "store/intent_startup.h"
#include "platform/sjis_text.h"
#include "store/run_data_format.h"
#include "support/memory_file_system.h"

namespace pivex {
namespace {

const std::string kName = "RUN_DATA";

struct Disk {
  platform::MemoryFileSystem files;
  std::unique_ptr<platform::File> run_data;

  explicit Disk(std::string image) {
    files.set(kName, std::move(image));
    open();
  }
  void open() {
    int error = 0;
    run_data = files.open_read_write(kName, error);
  }
  // An operation that overwrites `ranges` (offset, byte) of the file with
  // the byte, keeping each range first.
  void operate(IntentLog& log, const std::vector<std::pair<std::uint32_t, char>>& ranges, std::size_t n) {
    log.begin_operation(IntentLabel::absentees);
    for (const auto& [offset, byte] : ranges) {
      std::string before = files.contents(kName).substr(offset, n);
      ASSERT_TRUE(log.keep_before(offset, reinterpret_cast<const std::uint8_t*>(before.data()), n));
      const std::string bytes(n, byte);
      ASSERT_EQ(run_data->write_at(offset, reinterpret_cast<const std::uint8_t*>(bytes.data()), n), static_cast<long>(n));
    }
  }
  // The start after a cut: the intent read again and the file repaired.
  IntentRepair start() {
    run_data.reset();
    open();
    IntentLog log(files);
    EXPECT_TRUE(log.open(kName));
    IntentRepair repair;
    EXPECT_TRUE(log.recover(*run_data, repair));
    return repair;
  }
};

TEST(IntentLog, AnOperationCutShortIsUndoneAndOnlyItsOwnCopiesAreRead) {
  const std::string pristine(4000, 'a');
  Disk disk(pristine);
  {
    IntentLog log(disk.files);
    ASSERT_TRUE(log.open(kName));
    // A longer operation, finished: its copies stay behind in the file.
    disk.operate(log, {{100, 'b'}, {1000, 'b'}, {2000, 'b'}}, 50);
    ASSERT_TRUE(log.end_operation(*disk.run_data, true));
    // A shorter one, cut before its end.
    disk.operate(log, {{100, 'c'}}, 50);
  }
  disk.files.power_loss(7);
  const IntentRepair repair = disk.start();
  EXPECT_TRUE(repair.operation_undone);
  EXPECT_EQ(repair.label, IntentLabel::absentees);
  EXPECT_EQ(repair.ranges_restored, 1);
  std::string expected = pristine;
  for (const std::uint32_t at : {100u, 1000u, 2000u}) expected.replace(at, 50, 50, 'b');
  EXPECT_EQ(disk.files.contents(kName), expected);
  // The intent is cleared: a second start has nothing to do.
  EXPECT_FALSE(disk.start().operation_undone);
}

TEST(IntentLog, ACopyCutInTheMiddleIsNotTaken) {
  const std::string pristine(4000, 'a');
  Disk disk(pristine);
  {
    IntentLog log(disk.files);
    ASSERT_TRUE(log.open(kName));
    log.begin_operation(IntentLabel::final_starts);
    const std::string before(3000, 'z');
    ASSERT_TRUE(log.keep_before(0, reinterpret_cast<const std::uint8_t*>(before.data()), before.size()));
  }
  // Only the first sector of the intent file (its header and the start of
  // the copy) reached the disk.
  disk.files.set(kName + ".intent", disk.files.contents(kName + ".intent").substr(0, 512));
  const IntentRepair repair = disk.start();
  EXPECT_FALSE(repair.operation_undone);
  EXPECT_EQ(disk.files.contents(kName), pristine);
}

// A record copy: the record after the cut is the copy, a whole new result,
// or a mix of the two; only the mix is put back.
TEST(IntentLog, ARecordCopyPutsBackOnlyATornRecord) {
  EntryRecord old_record;
  old_record.slot_index = 5;
  old_record.entry_number = 105;
  old_record.stage[0] = StageResult{1, 0, 3600, 0, 0, 0};
  EntryRecord new_record = old_record;
  new_record.stage[0] = StageResult{1, STATUS_RECORDED, 3600, 5400, 1800, 1};
  EntryRecord torn = old_record;  // the new status over the old times
  torn.stage[0].status = STATUS_RECORDED;
  EntryRecord dnf = old_record;  // a status with its mark: whole
  dnf.stage[0].status = STATUS_RECORDED | STATUS_DNF;
  dnf.stage[0].elapsed = MARK_DNF;
  const struct {
    const char* what;
    const EntryRecord* after_cut;
    bool put_back;
  } cases[] = {{"unchanged", &old_record, false},
               {"the new result", &new_record, false},
               {"a status with its mark", &dnf, false},
               {"a new status with old times", &torn, true}};
  const std::uint32_t offset = entry_record_offset(5);
  const EntryRecordBytes old_bytes = encode_entry_record(old_record);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string image(entry_record_offset(8), '\0');
    std::memcpy(image.data() + offset, old_bytes.data(), old_bytes.size());
    Disk disk(image);
    {
      IntentLog log(disk.files);
      ASSERT_TRUE(log.open(kName));
      ASSERT_TRUE(log.save_record(offset, old_bytes.data()));
      const EntryRecordBytes now = encode_entry_record(*c.after_cut);
      ASSERT_EQ(disk.run_data->write_at(offset, now.data(), now.size()), ENTRY_RECORD_SIZE);
      ASSERT_TRUE(disk.run_data->sync());
    }
    const IntentRepair repair = disk.start();
    EXPECT_EQ(repair.records_restored.size(), c.put_back ? 1u : 0u);
    const EntryRecordBytes expected = encode_entry_record(c.put_back ? old_record : *c.after_cut);
    EXPECT_EQ(disk.files.contents(kName).substr(offset, ENTRY_RECORD_SIZE),
              std::string(reinterpret_cast<const char*>(expected.data()), expected.size()));
  }
}

TEST(IntentLog, RepairsAreNotedForTheJournal) {
  IntentRepair nothing;
  EXPECT_TRUE(repair_notes(nothing).empty());
  IntentRepair both;
  both.operation_undone = true;
  both.label = IntentLabel::final_starts;
  both.records_restored = {entry_record_offset(37)};
  const std::vector<std::string> notes = repair_notes(both);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(platform::to_utf8(notes[0]), "決勝時刻計算 が途中で止まっていたため、行う前の状態に戻した");
  EXPECT_EQ(platform::to_utf8(notes[1]), "書込み途中で止まった記録を前の内容に戻した Rec 37");
}

// Two writes of one operation whose ranges overlap: the second copy holds the
// first write's bytes where they overlap, so the copies go back newest first
// and the oldest, the bytes before the operation, is written last.
TEST(IntentLog, OverlappingCopiesArePutBackNewestFirst) {
  const std::string pristine(4000, 'a');
  Disk disk(pristine);
  {
    IntentLog log(disk.files);
    ASSERT_TRUE(log.open(kName));
    disk.operate(log, {{100, 'b'}, {150, 'c'}}, 100);
  }
  disk.files.power_loss(3);
  const IntentRepair repair = disk.start();
  EXPECT_TRUE(repair.operation_undone);
  EXPECT_EQ(repair.ranges_restored, 2);
  EXPECT_EQ(disk.files.contents(kName), pristine);
}

}  // namespace
}  // namespace pivex
