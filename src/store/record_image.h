// The run data file's image in memory: the class area and every record the
// store has read or written, at their file offsets, as the file holds them
// (the file is this program's alone). A ranking or a final start-time
// calculation reads its records from here and writes them back with one
// write per stretch of pages.
#pragma once

#include <cstdint>
#include <vector>

#include "store/run_data_format.h"

namespace pivex {

namespace platform {
class File;
}  // namespace platform

class RecordImage {
 public:
  RecordImage();

  /// Nothing is known: every record and the class area are forgotten.
  void clear();

  /// Reads the whole of `file` with one read: the class area and every
  /// record the file holds whole become known. The bytes read, or -1 on a
  /// read error (`error` then holds its number).
  long load(platform::File& file, int& error);
  /// No file to read: nothing is known, and the class area counts as a
  /// failed read.
  void load_failed();

  /// Decodes the class area of the loaded image into `area`; the count of
  /// class-area bytes the load read (CLASS_AREA_SIZE when whole, -1 after a
  /// read error). `area` is changed only when whole.
  long class_area(ClassArea& area) const;
  /// The class area as written.
  void set_class_area(const ClassAreaBytes& bytes);

  /// Whether the record of `slot` is known.
  bool is_kept(int slot) const {
    return slot >= 0 && slot < END_SLOT && kept_[static_cast<std::size_t>(slot)] != 0;
  }
  /// The bytes of the record of `slot`; false when it is not known.
  bool record_bytes(int slot, EntryRecordBytes& out) const;
  /// The record of `slot` becomes `bytes` (ENTRY_RECORD_SIZE of them).
  void keep(int slot, const std::uint8_t* bytes);
  /// The record of `slot` is no longer known (its bytes in the file are not).
  void forget(int slot);
  /// The bytes of `slot` in the image, and the records after it.
  std::uint8_t* record(int slot) { return bytes_.data() + entry_record_offset(slot); }

  /// Whether the record of `next` (a higher slot) joins the stretch of
  /// records ending with `last`: it begins in a page the stretch already
  /// dirties or the page after it (writing the records between costs less
  /// than a write of its own; a page more to sync costs more), and every
  /// slot between is known.
  bool joins_stretch(int last, int next) const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> kept_;
  long class_area_bytes_ = 0;
};

}  // namespace pivex
