// Loading the run data file at start-up: the locks, the load of an existing
// file in a single read, the repair of what a power cut left, and the
// recount of every counter. The creation of a new file from the class and
// entry files, and the order of the whole file phase with the operator's
// waits, are entries/run_data_opening.h's.
//
// LOAD
//   The whole file is read with one read into the image the record store
//   keeps (store/run_data_file.h); the class area and every record are
//   decoded from there. The counters are rebuilt from the records, never
//   taken from the file.
//
// ERRORS
//   Every step returns a status code after printing its message; the
//   program's exit status is chosen from it once, at start-up. Nothing here
//   waits for the operator: what must be read before the start goes on is
//   said in the result (`told`, `EntryLoad`).
#pragma once

#include <string>

#include "core/status_codes.h"

namespace pivex {

struct Event;
struct Settings;
class RunDataFile;
class StartupOutput;
namespace platform {
class FileSystem;
}  // namespace platform

/// "  データファイル <name> オープンエラー : <reason>".
void show_run_data_open_error(StartupOutput& out, platform::FileSystem& files, const std::string& name,
                              int error);

/// Takes the lock of the file named by `settings.run_data_name` ("<name>.lock").
/// ST_OK, or E_FATAL after the message (in use by another program, or the
/// lock cannot be taken).
StatusCode lock_run_data(RunDataFile& file, const Settings& settings, platform::FileSystem& files,
                         StartupOutput& out);

/// Takes the lock on the run data file `name` itself, once it exists under
/// its own name. ST_OK, or E_FATAL after the message.
StatusCode lock_data_file(RunDataFile& file, const std::string& name, platform::FileSystem& files,
                          StartupOutput& out);

/// Opens the existing run data file, loads its image, checks its class area
/// and repairs what a power cut left. `told`: the repair changed the file and
/// printed what it did, for the operator to read before `reload_run_data`.
/// ST_OK, or after the message E_FATAL, E_WRITE, E_BAD_CLASS_DATA or
/// E_BAD_DATA_FILE.
StatusCode load_run_data(RunDataFile& file, Event& event, const Settings& settings, platform::FileSystem& files,
                         StartupOutput& out, bool& told);

/// Loads the image again after the repair changed the file, and checks its
/// class area again (as `check_class_area`).
StatusCode reload_run_data(RunDataFile& file, Event& event, const Settings& settings, StartupOutput& out);

/// Decodes the class area from the image loaded by `load_image` and checks
/// its keyword. ST_OK, or E_BAD_CLASS_DATA (short) / E_BAD_DATA_FILE
/// (keyword) after showing the message. Resets `starter_count` and
/// `ranked_count` of every class for `load_entries`.
StatusCode check_class_area(RunDataFile& file, Event& event, const Settings& settings, StartupOutput& out);

/// What the recount found: the entries taken, and the records left out
/// (their lines printed, for the operator to read).
struct EntryLoad {
  int entries = 0;
  int ignored = 0;
};

/// Rebuilds the entry table and every counter from the loaded records (the
/// recount): records 1..1198 until one the file does not hold whole or one
/// with entry number 0; a deleted record's slot gets class indices 0xFE.
/// Prints the listing unless quiet, and a line for every record left out.
EntryLoad load_entries(RunDataFile& file, Event& event, const Settings& settings, StartupOutput& out);

/// The entry count line that ends the listing.
void show_entry_count(StartupOutput& out, int entries);

/// The end of the file phase: the file is opened again for the run (the
/// writes go through the intent from here) and no record is current.
void finish_run_data_open(RunDataFile& file, Event& event);

}  // namespace pivex
