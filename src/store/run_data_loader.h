// Opening the run data file at start-up: the lock, then either the creation
// of a new file from the class and entry files, or the load of an existing
// one in a single read followed by the recount of every counter.
//
// CREATION
//   A new file is built under the temporary name "<name>.new" in the same
//   folder; only when the class and entry imports are complete and synced is
//   it renamed to its own name (and the folder synced). A run cut short
//   during the import leaves no file that a later start would take for a
//   finished one: the next start builds it again.
//
// LOAD
//   The whole file is read with one read into the image the record store
//   keeps (store/run_data_file.h); the class area and every record are
//   decoded from there. The counters are rebuilt from the records, never
//   taken from the file.
//
// ERRORS
//   Every step returns a status code after printing its message; the
//   program's exit status is chosen from it once, at start-up.
#pragma once

#include "core/status_codes.h"

namespace pivex {

class RunDataFile;

/// Takes the lock of the file named by `settings.run_data_name`, then
/// creates (and imports the class and entry files into) or loads it, and
/// leaves it open in `file`. ST_OK, or after the message has been printed:
/// E_FATAL (cannot be created or opened, or in use by another program),
/// E_WRITE (a write of the new file failed), E_BAD_CLASS_DATA (the class
/// area is short) or E_BAD_DATA_FILE (its keyword differs from
/// `settings.run_data_keyword`).
StatusCode open_run_data(RunDataFile& file);

/// Decodes the class area from the image loaded by `load_image` and checks
/// its keyword. ST_OK, or E_BAD_CLASS_DATA (short) / E_BAD_DATA_FILE
/// (keyword) after showing the message. Resets `starter_count` and
/// `ranked_count` of every class for `load_entries`.
StatusCode check_class_area(RunDataFile& file);

/// Rebuilds the entry table and every counter from the loaded records (the
/// recount): records 1..1198 until one the file does not hold whole or one
/// with entry number 0; a deleted record's slot gets class indices 0xFE.
/// Prints the listing unless quiet, and the entry count line; E_NO_ENTRIES
/// (waited for) when there is no record. ST_OK.
StatusCode load_entries(RunDataFile& file);

}  // namespace pivex
