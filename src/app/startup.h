// The start-up and shutdown sequence of the program.
#pragma once

namespace pivex {

/// Runs the program as `main` does; returns the process exit status.
int run_program(int argc, char** argv);

}  // namespace pivex
