// The intent file "<run data file>.intent": what the store is about to
// overwrite, kept on the disk before it is overwritten, so that start-up
// after a power cut finds every change whole or not at all. RUN_DATA itself
// keeps its layout.
//
// TWO KINDS OF INTENT
//   An operation that writes many records and the class area (the final
//   start-time calculation, the absentee batch, a participant or class edit)
//   runs between `begin_operation` and `end_operation`. Before each write of
//   the operation reaches RUN_DATA, the bytes it overwrites are appended to
//   the intent file and synced (each range once per operation). At the end
//   RUN_DATA is synced and the intent cleared (synced); only then does the
//   operation report done.
//   A single record write whose changed bytes could tear (store/record_tear.h)
//   first keeps the record as it was (`save_record`); the finish screen does
//   so when the runner is looked up, so that the commit itself still takes
//   one flush.
//
// WHAT A CUT LEAVES AND WHAT START-UP DOES (`recover`, before loading)
//   - cut before the first copy is synced: the intent is torn (its checksum
//     fails) or cleared, and RUN_DATA was not yet touched: nothing to do.
//   - cut after a copy is synced, anywhere up to the clearing: RUN_DATA holds
//     any mix of old and new pages of the operation; every copy that was
//     synced is written back, last first, and synced, so RUN_DATA holds the
//     state before the operation; the intent is cleared. The operation never
//     said done.
//   - a record copy: the record in RUN_DATA is compared with it; a record
//     that is neither the copy nor a whole result (`record_is_whole`) is a
//     torn write and the copy goes back.
//
// FILE LAYOUT (little-endian)
//   header, 16 bytes: "PVXINTNT" (8), kind (2: 0 none, 1 operation, 2 record
//   copies), label (2: what the operation was), generation (4)
//   then copies: offset (4), length (4), CRC-32 (4) of generation, offset,
//   length and the bytes, then the bytes. Copies are read up to the first
//   whose check fails; the generation, new for each intent, keeps copies left
//   behind by a longer earlier intent from being read as this one's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/status_codes.h"

namespace pivex {

namespace platform {
class File;
class FileSystem;
}  // namespace platform

/// What an operation was, for the start-up message after a cut.
enum class IntentLabel : std::uint16_t {
  none = 0,
  final_starts = 1,  // 決勝時刻計算
  absentees = 2,     // the absentee batch
  entry_edit = 3,    // the participant editor
  class_edit = 4,    // the class editor
};

/// What `recover` found and did.
struct IntentRepair {
  bool operation_undone = false;
  IntentLabel label = IntentLabel::none;
  int ranges_restored = 0;
  std::vector<std::uint32_t> records_restored;  // file offsets of torn records put back
};

class IntentLog {
 public:
  explicit IntentLog(platform::FileSystem& files);
  ~IntentLog();
  IntentLog(const IntentLog&) = delete;
  IntentLog& operator=(const IntentLog&) = delete;

  /// Opens "<run_data_name>.intent", creating it (under a temporary name,
  /// then renamed, so that its name is on the disk) when missing, and reads
  /// it in one read. False on failure (`error_number` says why).
  bool open(const std::string& run_data_name);

  /// Repairs `run_data` from what the intent file holds, syncs it and clears
  /// the intent. False when a write or sync failed. With `end_before` (the
  /// size of the file when the operation began), the bytes the operation
  /// wrote past that end are cut off instead of covered.
  bool recover(platform::File& run_data, IntentRepair& repair, std::uint64_t end_before = UINT64_MAX);

  /// Clears the intent (a new run data file owes nothing to an old one).
  bool clear();

  /// The operation mode: `in_operation` until `end_operation`.
  void begin_operation(IntentLabel label);
  bool in_operation() const { return operating_; }
  /// Keeps the `n` bytes at `offset` of the run data file (`before`, as the
  /// file holds them now) unless the operation kept them already; synced
  /// before it returns. False when it could not.
  bool keep_before(std::uint32_t offset, const std::uint8_t* before, std::size_t n);
  /// Ends the operation: `run_data` is synced (unless `unsynced` says it
  /// holds nothing new) and the intent cleared. False when either failed;
  /// the intent then stays owed (`owed`) and `settle` must succeed before
  /// RUN_DATA is written again.
  bool end_operation(platform::File& run_data, bool unsynced);
  bool owed() const { return owed_; }
  bool settle(platform::File& run_data, bool unsynced = true);
  /// Ends an operation that could not be done whole (a write or a sync
  /// failed): every copy it kept goes back into `run_data`, newest first,
  /// `run_data` is synced and the intent cleared, as start-up would after a
  /// cut. False when that failed too: the intent then stays as it is, for
  /// the next start to undo.
  bool undo_operation(platform::File& run_data, std::uint64_t end_before, IntentRepair& repair);

  /// Replaces the intent with a copy of the record at `offset`
  /// (ENTRY_RECORD_SIZE bytes at `record`), synced. False when it could
  /// not. A copy already kept (same offset, the same bytes but for places
  /// and fixed marks) is not written again.
  bool save_record(std::uint32_t offset, const std::uint8_t* record);
  bool holds_record(std::uint32_t offset, const std::uint8_t* record) const;
  /// True when the intent holds a copy of the record at `offset` that start-up
  /// would put back over `record` (see `record_is_whole`).
  bool stale_copy(std::uint32_t offset, const std::uint8_t* record) const;

  int error_number() const { return error_; }
  std::string error_text() const;

 private:
  bool write_header(std::uint16_t kind, std::uint16_t label);
  bool append(std::uint32_t offset, const std::uint8_t* bytes, std::size_t n, int kind);
  bool sync();

  platform::FileSystem& files_;
  std::unique_ptr<platform::File> file_;
  std::uint32_t generation_ = 0;
  std::uint64_t end_ = 0;  // where the next copy goes
  bool operating_ = false;
  bool owed_ = false;
  bool header_written_ = false;
  IntentLabel label_ = IntentLabel::none;
  std::vector<std::uint8_t> found_;  // the file as `open` read it, for `recover`
  std::vector<std::uint8_t> kept_;  // per byte of the run data file: kept by this operation
  std::uint32_t record_offset_ = 0;
  std::vector<std::uint8_t> record_copy_;  // the record copy the intent holds, if any
  int error_ = 0;
};

}  // namespace pivex
