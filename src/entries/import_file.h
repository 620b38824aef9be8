// Reading a class or entry file for the import. A file that is missing is
// the ordinary case of an event begun by hand (its message, then the import
// goes on without it); one that is there but cannot be read — no permission,
// a folder, a FIFO or a device, larger than the import limit — is refused
// with a message that names the file and the reason, and the import stops
// before a run data file is made from nothing.
#pragma once

#include <string>

#include "core/status_codes.h"

namespace pivex {

struct ImportTarget;

enum class ImportFile { Read, Missing, Refused };

/// Reads `name` into `contents`. Missing: the message of `missing_code`
/// (waited for). Refused: "<kind> <name> を読めません : <reason>" on the
/// error stream.
ImportFile read_import_file(const ImportTarget& to, const std::string& name, StatusCode missing_code,
                            const std::string& kind, std::string& contents);

}  // namespace pivex
