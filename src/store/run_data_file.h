// The run data file (default RUN_DATA): the working database of one event.
// It is created once from the class and entry files and then holds the
// current state of every class and entry; a later start loads it and goes on
// where the last run stopped. Layout in store/run_data_format.h.
//
// DURABILITY CONTRACT
//   `write_entry_record`, `store_edited_entry` and `write_class_area` put the
//   bytes into the file but do not wait for the disk. The operation that the
//   operator confirmed calls `sync()` once before it returns to the operator
//   (before the screen moves on): after one record for a single result, after
//   the last record for a ranking or a final start-time calculation that
//   writes many. `sync()` returns E_WRITE when the disk did not take the data;
//   the caller shows it like a failed write.
//   A commit on the finish screen syncs its result alone first; the places
//   its ranking rewrote follow in a sync of their own, taken when the program
//   next waits for the operator (`sync_when_idle`, `sync_deferred`): the
//   result is on the disk before the screen is drawn again, the places
//   before the next key is read.
//
// CREATION
//   A new file is built under the temporary name "<name>.new" in the same
//   folder; only when the class and entry imports are complete and synced is
//   it renamed to its own name (and the folder synced). A run cut short
//   during the import leaves no file that a later start would take for a
//   finished one: the next start builds it again.
//
// KEPT RECORDS
//   Every record read or written through this object is kept in memory as
//   the file holds it (a record whose write failed is read from the file
//   again). A ranking or a final start-time calculation reads its records
//   from there and writes them back with one write per stretch of pages.
//
// ONE PROGRAM PER FILE
//   `open_run_data` first takes an exclusive advisory lock on "<name>.lock",
//   held until the RunDataFile is destroyed. A second program on the same file
//   is refused with a message before it writes anything (exit status 253).
//   The lock is a separate file, so a reader that only reads RUN_DATA (an
//   exporter) never conflicts with it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/status_codes.h"
#include "store/event.h"
#include "store/intent_log.h"

namespace pivex {

struct Settings;
class StartupOutput;
namespace platform {
class File;
class FileLock;
class FileSystem;
}  // namespace platform
class GuardedRunFile;

/// Exit statuses of the run data phase.
inline constexpr int EXIT_OPEN_FAILED = 253;    // cannot create/open, or in use
inline constexpr int EXIT_WRITE_FAILED = 2;     // class area not written
inline constexpr int EXIT_BAD_FILE = 3;         // class area short or keyword differs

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

  /// Creates (and imports the class and entry files into) or loads the file
  /// named by `settings.run_data_name`. Returns 0, or the exit status the
  /// process must end with (EXIT_OPEN_FAILED, EXIT_WRITE_FAILED,
  /// EXIT_BAD_FILE) after its message has been printed.
  int open_run_data();

  /// Reads the class area and checks its keyword against
  /// `settings.run_data_keyword`. 0, or E_FATAL after showing E_BAD_CLASS_DATA
  /// (short) or E_BAD_DATA_FILE (keyword). Resets `starter_count` and
  /// `ranked_count` of every class for `load_entries`.
  StatusCode check_class_area();

  /// Rebuilds the entry table and every counter from the records (the
  /// recount): records 1..1198 until a short read or a record with entry
  /// number 0; a deleted record's slot gets class indices 0xFE. Prints the
  /// listing unless quiet, and the entry count line; E_NO_ENTRIES (waited
  /// for) when there is no record.
  StatusCode load_entries();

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

  /// Writes the whole class area at offset 0 (no sync). E_WRITE when short.
  StatusCode write_class_area();

  /// Commits every write made so far to the disk. 0 or E_WRITE.
  StatusCode sync();

  /// Starts writing the record of `slot` out to the disk without waiting:
  /// work done before the next `sync` then overlaps the disk's.
  void start_writeback(int slot);

  /// The writes made since the last sync are to be synced when the program
  /// next waits for the operator: `sync_deferred` does it (the finish
  /// screen's console calls it before it reads a key); a `sync` before then
  /// covers them, and so does the end of this object.
  void sync_when_idle() { sync_deferred_ = true; }
  bool has_deferred_sync() const { return sync_deferred_; }

  /// Syncs when `sync_when_idle` asked for it and no sync has happened since;
  /// a failure is kept for `take_deferred_error`. 0 or E_WRITE.
  StatusCode sync_deferred();

  /// The error of the last failed deferred sync, once; 0 when none.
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

  /// Closes and opens the file again. 0, or -3 after printing the reopen
  /// message (later reads then give E_NO_SUCH_CODE, writes E_WRITE).
  int reopen_run_data();

  /// The error number of the last failed operation, and its text.
  int last_error() const { return last_error_; }
  std::string last_error_text() const;

  Event& event() { return event_; }
  const Settings& settings() const { return settings_; }
  StartupOutput& output() { return out_; }
  platform::FileSystem& files() { return files_; }

 private:
  int create_run_data();
  bool write_bytes(std::uint32_t offset, const std::uint8_t* data, std::size_t n);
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
  std::unique_ptr<platform::FileLock> lock_;
  IntentLog intent_;
  GuardedRunFile* guarded_ = nullptr;  // file_ once the file has its own name
  std::string open_name_;  // the name the handle refers to (the temporary one while importing)
  int last_error_ = 0;
  // The records as the file holds them, slot by slot; `kept_` marks the
  // slots whose bytes are known.
  std::vector<std::uint8_t> records_;
  std::vector<std::uint8_t> kept_;
  bool sync_deferred_ = false;
  StatusCode deferred_error_ = ST_OK;
};

}  // namespace pivex
