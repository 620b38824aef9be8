// A write past the file-size limit (ulimit -f) sends SIGXFSZ, whose default
// action ends the program on the spot: the terminal stays raw and the
// repair of a record cut short is never reached. Ignored, the write fails
// with EFBIG instead and takes the program's ordinary write-error paths.
#pragma once

namespace pivex::platform {

/// Called once at the start of every program that writes files.
void ignore_file_size_signal();

}  // namespace pivex::platform
