// The run data file (default RUN_DATA): the working database of one event,
// as the record store that the running program writes through. Opening it
// (creation with the imports, or the load) is store/run_data_loader.h's
// job; the layout is in store/run_data_format.h.
//
// DURABILITY CONTRACT
//   `write_entry_record`, `store_edited_entry` and `write_class_area` put the
//   bytes into the file but do not wait for the disk. The operation that the
//   operator confirmed calls `sync()` once before it returns to the operator
//   (before the screen moves on): after one record for a single result, after
//   the last record for a ranking or a final start-time calculation that
//   writes many. `sync()` returns E_WRITE when the disk did not take the data;
//   the caller shows it like a failed write.
//   Writes that may reach the disk later (the places a finish-screen commit
//   changed, see finish/result_commit.h) are marked with `sync_when_idle`
//   and synced by `sync_deferred`; a `sync` covers them, and so do a reopen
//   (before the outputs read the file) and the end of this object.
//
// KEPT RECORDS
//   The object keeps an image of the file in memory: the class area and
//   every record read or written through it, as the file holds them (a
//   record whose write failed is read from the file again). The load fills
//   it with one read. A ranking or a final start-time calculation reads its
//   records from there and writes them back with one write per stretch of
//   pages.
//
// TORN WRITES
//   A record write cut short (a full disk, the file-size limit) puts the old
//   record back over the bytes that reached the file and syncs, so the file
//   holds the record as it was; the caller sees E_WRITE and nothing changed.
//
// POWER CUTS
//   Every write passes the intent file first (store/intent_log.h): inside
//   `begin_operation` .. `end_operation` an operation of many writes is undone
//   at start-up when a cut stopped it; a single result write that could tear
//   keeps the record as it was (`prepare_result_write`, at the lookup) so
//   that start-up can put a torn record back. RUN_DATA's layout is unchanged.
//
// ONE PROGRAM PER FILE
//   `take_lock` takes an exclusive advisory lock on "<name>.lock" beside the
//   file the name leads to (symbolic links followed), and `take_data_lock`
//   one on the run data file itself (flock on a descriptor of its own), both
//   held until the RunDataFile is destroyed; the loader takes them before it
//   writes anything. A second program on the same file, under any name (a
//   link, a hard link, another spelling), is refused with a message (exit
//   status 253). Readers that only read RUN_DATA (an exporter) take no lock
//   and never conflict with it.
//
// THE FILES IT KEEPS
//   `holds_file` tells whether a file is one this object owns (the run data
//   file, its lock file, "<name>.new", the intent file, the journal beside it), by device and
//   inode, so that no other output of the program (a report, the printer)
//   is ever written over one of them under another name.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/status_codes.h"
#include "platform/event_files.h"
#include "store/event.h"
#include "store/intent_log.h"
#include "store/run_data_format.h"

namespace pivex {

struct Settings;
class StartupOutput;
namespace platform {
struct FileIdentity;
class File;
class FileLock;
class FileSystem;
}  // namespace platform
class GuardedRunFile;

/// A ranking's change to one record: the place and status of one stage.
struct PlacePatch {
  std::uint16_t slot_index = 0;
  std::uint8_t stage = 0;
  std::uint8_t status = 0;
  std::uint16_t place = 0;
};

class RunDataFile {
 public:
  /// Nothing is opened yet. All references must outlive the object.
  RunDataFile(Event& event, const Settings& settings, platform::FileSystem& files,
              StartupOutput& out);
  ~RunDataFile();
  RunDataFile(const RunDataFile&) = delete;
  RunDataFile& operator=(const RunDataFile&) = delete;

  /// Takes the lock of the file named by `settings.run_data_name`. False
  /// with `error` set (EWOULDBLOCK when another program holds it).
  bool take_lock(int& error);
  /// Takes the lock on the file `name` itself (the run data file, once it
  /// exists under its own name). False with `error` set, as `take_lock`.
  bool take_data_lock(const std::string& name, int& error);

  /// Creates the file `name` anew / opens the existing file `name` as the
  /// one written through this object; nothing is kept yet. False with
  /// `error` set.
  bool create_file(const std::string& name, int& error);
  bool open_file(const std::string& name, int& error);
  /// Closes the file (later reads give E_NO_SUCH_CODE, writes E_WRITE).
  void close_file();
  /// The name the file is reopened under: after a creation renamed it.
  void set_open_name(const std::string& name) { open_name_ = name; }

  /// Reads the whole file with one read into the kept image: the class area
  /// and every record the file holds whole become kept. The bytes read, or
  /// -1 on a read error.
  long load_image();
  /// Decodes the class area of the loaded image into `area`; the count of
  /// class-area bytes the load read (CLASS_AREA_SIZE when whole, -1 after a
  /// read error). `area` is changed only when whole.
  long loaded_class_area(ClassArea& area) const;
  /// The bytes of the kept record of `slot`; false when it is not kept.
  bool kept_record_bytes(int slot, EntryRecordBytes& out) const;
  /// The size of the open file in bytes, or -1.
  long long open_file_size() const;
  /// Whether the record of `slot` is kept in memory.
  bool is_kept(int slot) const {
    return slot >= 0 && slot < END_SLOT && kept_[static_cast<std::size_t>(slot)] != 0;
  }

  /// Reads the record of `slot` into `current_record`: ST_FOUND, or
  /// E_NO_SUCH_CODE when 114 bytes could not be read.
  StatusCode read_entry_record(int slot);

  /// As `read_entry_record`, from the copy of the records this object keeps
  /// in memory: every record it has read or written since it was opened, as
  /// the file holds it (the file is this program's alone, see ONE PROGRAM PER
  /// FILE). A record not kept is read from the file.
  StatusCode read_kept_entry_record(int slot);

  /// Writes `records` (in ascending slot order, each at its `slot_index`)
  /// with one write of the stretch of the file from the first to the last;
  /// the records between are written again as they are (a stretch ends
  /// early at a record not kept). No sync. Each record written is as if
  /// written by `write_entry_record`. `stored` receives how many records,
  /// from the first on, are wholly in the file: all of them, or E_WRITE
  /// with `records[stored]` the first one not written (its slot unchanged).
  StatusCode write_entry_records(std::span<const EntryRecord> records, std::size_t& stored);

  /// Makes sure the record of `slot` is kept in memory (reads it from the
  /// file when not; `current_record` is left alone). False when it could not
  /// be read.
  bool keep_entry_record(int slot);

  /// Sets the place and status of the kept records named by `patches`
  /// (ascending slot order, each record kept, see `keep_entry_record`) and
  /// writes them as `write_entry_records` does, straight from the kept
  /// copies: one write per stretch of pages, no sync. `stored` receives how
  /// many patches, from the first on, are wholly in the file: all of them,
  /// or E_WRITE with the record of `patches[stored]` the first one not
  /// written; it and every record after it keep their old bytes, in memory
  /// and in the file.
  StatusCode write_place_patches(std::span<const PlacePatch> patches, std::size_t& stored);

  /// Writes `current_record` at its `slot_index` (no sync). E_WRITE when
  /// fewer than 114 bytes were written: neither slot nor counters change,
  /// and the bytes of the new record that did reach the file are covered
  /// with the old record again (from the copy kept in memory) and synced, so
  /// the file holds the record as it was. The same holds for every record
  /// write below.
  /// When the slot does not yet carry the record's entry number, the slot is
  /// filled from the record (both stages, `place` excepted).
  StatusCode write_entry_record();

  /// Writes `current_record` as `write_entry_record` does (the same E_WRITE
  /// and torn-write repair), as the one record of a committed result, to be
  /// made durable by `finish_record_flush`. When every earlier write is on
  /// the disk, the disk starts taking the record at once and the flush waits
  /// for it (work done in between overlaps the disk's); otherwise the record
  /// is written with a write that syncs it alone, so that the earlier
  /// writes are not forced out with it, and the flush has nothing left.
  StatusCode write_record_for_commit();

  /// Makes the record of `write_record_for_commit` durable: ST_OK, or
  /// E_WRITE when the disk did not take it (the record is in the file all
  /// the same). ST_OK when no such record is owed.
  StatusCode finish_record_flush();

  /// Whether a write since the last sync may not be on the disk.
  bool has_unsynced_writes() const { return unsynced_; }

  /// Writes an entry changed in the participant form (or a new one, or one
  /// being deleted with entry number 0xFFFF). A stage whose start changes
  /// from or to MARK_NONE gets status 0. Then the record is written (no sync)
  /// and the slot and EVERY counter are brought up to date: the slot's
  /// previous state is counted out and the record's counted in (stage
  /// starters / remaining / absent, the class's starter_count and
  /// ranked_count, latest_start and latest_finish raised), so the caller
  /// adjusts no counter itself, not even for a brand-new entry. A deleted
  /// entry's slot becomes at once what the loader makes of it (class
  /// indices 0xFE). E_WRITE on a short write, with nothing changed.
  StatusCode store_edited_entry();

  /// Writes the whole class area at offset 0 (no sync). E_WRITE when short;
  /// `written` (optional) receives the count written (-1 on an error).
  StatusCode write_class_area(long* written = nullptr);

  /// Commits every write made so far to the disk. 0 or E_WRITE.
  StatusCode sync();

  /// The writes made since the last sync are to be synced when the program
  /// next waits for the operator: `sync_deferred` does it (the finish
  /// screen's console calls it before it reads a key); a `sync` before then
  /// covers them, and so does the end of this object.
  void sync_when_idle() { sync_deferred_ = true; }
  bool has_deferred_sync() const { return sync_deferred_; }

  /// Syncs when `sync_when_idle` asked for it and no sync has happened since.
  /// A failure leaves the sync owed, for the next call to try again, and is
  /// kept for `take_deferred_error` when the call before had not failed too.
  /// 0 or E_WRITE.
  StatusCode sync_deferred();

  /// Keeps the error of other work done while the program waited (the
  /// places a commit wrote after its screen), for `take_deferred_error`.
  void keep_deferred_error(StatusCode error) {
    if (deferred_error_ == ST_OK) deferred_error_ = error;
  }

  /// The error of the last failed deferred sync (or one kept by
  /// `keep_deferred_error`), once; 0 when none.
  StatusCode take_deferred_error() {
    const StatusCode e = deferred_error_;
    deferred_error_ = ST_OK;
    return e;
  }

  /// An operation that writes many records and the class area: from
  /// `begin_operation` to `end_operation` every write first keeps what it
  /// overwrites in the intent file, so that a power cut leaves the file as
  /// before the operation or after it (store/intent_log.h). `end_operation`
  /// syncs and clears the intent: 0 or E_WRITE.
  void begin_operation(IntentLabel label);
  StatusCode end_operation();

  /// The finish screen is about to change the result of stage `stage` in the
  /// record of `slot`: where that change could tear, the record as it is now
  /// is kept in the intent file at once, so that the commit needs no second
  /// flush.
  void prepare_result_write(int slot, int stage);

  /// Start-up's part of the intent file (store/intent_startup.h), on the
  /// file as opened: after the load, the repair of what a power cut left
  /// (`repaired`: the file changed and must be loaded again); before a new
  /// file gets its name, a clear intent.
  StatusCode repair_after_cut(bool& repaired);
  StatusCode start_intent();
  /// What the start-up's repair did (nothing on a clean start).
  const IntentRepair& repaired_at_start() const { return repaired_at_start_; }

  /// Syncs what waits for a sync, then closes and opens the file again.
  /// ST_OK, or E_FATAL after printing the reopen message (later reads then
  /// give E_NO_SUCH_CODE, writes E_WRITE).
  StatusCode reopen_run_data();

  /// Whether `file` is the run data file or one of the files beside it
  /// (platform/event_files.h: by device and inode, so that a link or another
  /// spelling of the name is the same file).
  bool holds_file(const platform::FileIdentity& file) const;
  /// The names of the event's files.
  platform::EventFiles event_files() const;

  /// The error number of the last failed operation, and its text (as it may
  /// be shown: control bytes as ".").
  int last_error() const { return last_error_; }
  std::string last_error_text() const;

  /// The open run data file (null before it is open): files that must
  /// never be it are checked against it by identity.
  const platform::File* data_file() const { return file_.get(); }

  Event& event() { return event_; }
  const Settings& settings() const { return settings_; }
  StartupOutput& output() { return out_; }
  platform::FileSystem& files() { return files_; }

 private:
  enum class RecordFlush { None, Owed, Done, Failed };
  std::uint8_t* record_image(int slot) { return image_.data() + entry_record_offset(slot); }
  long put(std::uint32_t offset, const std::uint8_t* data, std::size_t n);
  void fill_slot_from(const EntryRecord& r);
  void keep_record(int slot, const std::uint8_t* bytes);
  void forget_record(int slot);
  void put_back_torn_record(int slot, long torn);
  bool joins_stretch(int last, int next) const;
  long write_record_bytes(int slot, const std::uint8_t* data);

  Event& event_;
  const Settings& settings_;
  platform::FileSystem& files_;
  StartupOutput& out_;
  std::unique_ptr<platform::File> file_;
  std::unique_ptr<platform::FileLock> lock_;       // "<name>.lock"
  std::unique_ptr<platform::FileLock> data_lock_;  // the run data file itself
  IntentLog intent_;
  IntentRepair repaired_at_start_;
  GuardedRunFile* guarded_ = nullptr;  // file_ once the file has its own name
  std::string open_name_;  // the name the handle refers to (the temporary one while importing)
  int last_error_ = 0;
  // The file's image: the class area, then the records slot by slot at
  // their file offsets; `kept_` marks the slots whose bytes are known,
  // `class_area_bytes_` how much of the class area the load read.
  std::vector<std::uint8_t> image_;
  std::vector<std::uint8_t> kept_;
  long class_area_bytes_ = 0;
  bool sync_deferred_ = false;
  bool deferred_failing_ = false;
  bool unsynced_ = false;
  RecordFlush record_flush_ = RecordFlush::None;
  StatusCode deferred_error_ = ST_OK;
};

}  // namespace pivex
