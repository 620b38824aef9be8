// The import command: an IOF XML 3.0 entry list (and optionally a class
// list) turned into the import files CLASS.IN and ENTRY.IN.
#pragma once

#include "reports/iof/iof_options.h"

namespace pivex::iof {

/// Runs "import"; the process exit status.
int run_import(const ImportOptions& options);

}  // namespace pivex::iof
