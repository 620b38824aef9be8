// Opening the run data file at start-up, the whole file phase: the lock,
// then either the creation of a new file from the class and entry files, or
// the load of an existing one (store/run_data_loader.h), with the waits
// that let the operator read what the phase printed.
//
// CREATION
//   A new file is built under the temporary name "<name>.new" in the same
//   folder; only when the class and entry imports are complete and synced is
//   it renamed to its own name (and the folder synced). A run cut short
//   during the import leaves no file that a later start would take for a
//   finished one: the next start builds it again.
//
// ERRORS
//   Every step returns a status code after printing its message; the
//   program's exit status is chosen from it once, at start-up.
#pragma once

#include "core/status_codes.h"

namespace pivex {

struct Event;
struct Settings;
class RunDataFile;
class StartupDialogue;
namespace platform {
class FileSystem;
}  // namespace platform

/// Takes the lock of the file named by `settings.run_data_name`, then
/// creates (and imports the class and entry files into) or loads it, and
/// leaves it open in `file`. ST_OK, or after the message has been printed:
/// E_FATAL (cannot be created or opened, or in use by another program),
/// E_WRITE (a write of the new file failed), E_BAD_CLASS_DATA (the class
/// area is short) or E_BAD_DATA_FILE (its keyword differs from
/// `settings.run_data_keyword`).
StatusCode open_run_data(RunDataFile& file, Event& event, const Settings& settings, platform::FileSystem& files,
                         StartupDialogue& out);

}  // namespace pivex
