// Start-up after a power cut: the intent file is read before the run data
// file is loaded, an operation cut short is undone, a torn record put back,
// and the operator told what to do again.
#pragma once

#include <string>

namespace pivex {

class IntentLog;
class StartupOutput;
namespace platform {
class File;
}  // namespace platform

/// Opens the intent file of `run_data_name` and repairs `run_data` from it,
/// telling the operator (a message and a wait for a key) when anything was
/// repaired. 0, or the exit status of the run data phase after its message
/// (EXIT_OPEN_FAILED when the intent file cannot be opened, EXIT_WRITE_FAILED
/// when the repair could not be written). `repaired` tells whether anything
/// of the file changed.
int repair_after_cut(IntentLog& log, platform::File& run_data, const std::string& run_data_name,
                     StartupOutput& out, bool& repaired);

/// Opens the intent file of a run data file just created and clears it. 0 or
/// EXIT_OPEN_FAILED after its message.
int start_intent(IntentLog& log, const std::string& run_data_name, StartupOutput& out);

}  // namespace pivex
