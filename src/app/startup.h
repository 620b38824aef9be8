// The start-up and shutdown sequence of the program.
#pragma once

#include "core/status_codes.h"

namespace pivex {

/// Exit statuses of the run data phase.
inline constexpr int EXIT_OPEN_FAILED = 253;  // cannot create/open, or in use
inline constexpr int EXIT_WRITE_FAILED = 2;   // the new file could not be written
inline constexpr int EXIT_BAD_FILE = 3;       // class area short or keyword differs

/// The process exit status for the result of opening the run data file
/// (store/run_data_loader.h): 0 for ST_OK, else one of the above.
int run_data_exit_status(StatusCode opened);

/// Runs the program as `main` does; returns the process exit status.
int run_program(int argc, char** argv);

}  // namespace pivex
