// A read-only picture of a run data file for the interchange exporter: the
// class area, the entry slots as the loader builds them, and every record.
// It never opens the file for writing and takes no lock, so it can run beside
// the program that owns the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/status_codes.h"
#include "platform/file_io.h"
#include "store/event.h"

namespace pivex::iof {

struct RunDataSnapshot {
  Event event;                       // class area and slots (links free for list building)
  std::vector<EntryRecord> records;  // records[i] is the record of slot i (0 unused)
  int entry_count = 0;               // slots 1..entry_count hold records
};

/// Decodes a whole run data image. E_BAD_CLASS_DATA when it is shorter than
/// the class area, E_BAD_DATA_FILE when its keyword is not `keyword`.
/// A last record cut short (the file being written) is left out.
StatusCode decode_snapshot(std::string_view image, std::string_view keyword, RunDataSnapshot& out);

/// Reads the file `name` and decodes it. E_NO_SUCH_CODE when it cannot be
/// read: missing, unreadable, a folder, a FIFO or a device, or larger than
/// any run data file (`error` then says which, see platform::file_error_text).
StatusCode read_snapshot(platform::FileSystem& files, const std::string& name, std::string_view keyword,
                         RunDataSnapshot& out, int& error);

}  // namespace pivex::iof
