// pivex-iof: the event's interchange documents in the orienteering data
// standard (IOF XML 3.0). By default it writes the result and start lists
// from a run data file without changing it; "import" turns an entry list
// into the import files.
#include <cstdio>
#include <string>
#include <vector>

#include "reports/iof/iof_export.h"
#include "reports/iof/iof_import.h"
#include "reports/iof/iof_options.h"
#include "reports/iof/iof_print.h"

int main(int argc, char** argv) {
  using namespace pivex::iof;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string program = argc > 0 ? argv[0] : "pivex-iof";
  IofOptions options;
  std::string error;
  if (!parse_iof_options(args, options, error)) {
    print_line(stderr, error);
    print_text(stderr, iof_usage(program));
    return 2;
  }
  switch (options.command) {
    case IofCommand::Help:
      print_text(stdout, iof_usage(program));
      return 0;
    case IofCommand::Import:
      return run_import(options.import_options);
    case IofCommand::Export:
      break;
  }
  return run_export(options.export_options);
}
