// The import command: an IOF XML 3.0 entry list (and optionally a class
// list) turned into the import files CLASS.IN and ENTRY.IN.
#pragma once

#include <string>
#include <vector>

#include "interchange/iof/iof_options.h"
#include "platform/file_io.h"

namespace pivex::iof {

/// Reads the documents, builds the files and writes them, each through a
/// temporary file renamed into place: CLASS.IN only when classes were added
/// (or there was none), ENTRY.IN only when it does not exist yet or with
/// `force`. The documents are checked against the schema named by
/// PIVEX_IOF_XSD when that file exists. 0 with the listing (UTF-8 lines) of
/// what was written and refused, or 1 with `error` set and nothing written.
int import_entry_list(platform::FileSystem& files, const ImportOptions& options, std::vector<std::string>& listing,
                      std::string& error);

/// Runs "import": the listing on standard output, an error on standard
/// error; the process exit status.
int run_import(platform::FileSystem& files, const ImportOptions& options);

}  // namespace pivex::iof
