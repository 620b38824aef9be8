// Start-up after a power cut: the intent file is read before the run data
// file is loaded, an operation cut short is undone, a torn record put back,
// and the operator told what to do again.
#pragma once

#include <string>
#include <vector>

#include "core/status_codes.h"

namespace pivex {

class IntentLog;
struct IntentRepair;
class StartupOutput;
namespace platform {
class File;
}  // namespace platform

/// Opens the intent file of `run_data_name` and repairs `run_data` from it,
/// telling the operator (a message; the caller lets it be read) when anything
/// was repaired. ST_OK, or after its message E_FATAL (the intent file cannot be
/// opened) or E_WRITE (the repair could not be written). `repaired` tells
/// whether anything of the file changed; `repair` what was done.
StatusCode repair_after_cut(IntentLog& log, platform::File& run_data, const std::string& run_data_name,
                            StartupOutput& out, IntentRepair& repair, bool& repaired);

/// The repair as lines for the journal (Shift-JIS): none when nothing was
/// repaired.
std::vector<std::string> repair_notes(const IntentRepair& repair);

/// Opens the intent file of a run data file just created and clears it.
/// ST_OK, or E_FATAL after its message.
StatusCode start_intent(IntentLog& log, const std::string& run_data_name, StartupOutput& out);

}  // namespace pivex
