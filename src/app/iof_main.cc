// pivex-iof: the event's interchange documents in the orienteering data
// standard (IOF XML 3.0). By default it writes the result and start lists
// from a run data file without changing it; "import" turns an entry list
// into the import files.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/file_size_signal.h"
#include "interchange/iof/iof_export.h"
#include "interchange/iof/iof_import.h"
#include "interchange/iof/iof_options.h"
#include "interchange/iof/iof_print.h"

namespace {

int run(int argc, char** argv) {
  using namespace pivex::iof;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "pivex-iof";
  IofOptions options;
  std::string error;
  if (!parse_iof_options(args, options, error)) {
    print_line(stderr, error);
    print_text(stderr, iof_usage(program));
    return 2;
  }
  pivex::platform::PosixFileSystem files;
  switch (options.command) {
    case IofCommand::Help:
      print_text(stdout, iof_usage(program));
      return 0;
    case IofCommand::Import:
      return run_import(files, options.import_options);
    case IofCommand::Export:
      break;
  }
  return run_export(files, options.export_options);
}

}  // namespace

// Every failure is a message and an exit status; nothing ends the program
// with an exception, whatever the command line or the files hold.
int main(int argc, char** argv) {
  pivex::platform::ignore_file_size_signal();
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    pivex::iof::print_line(stderr, std::string("pivex-iof: ") + e.what());
  } catch (...) {
    pivex::iof::print_line(stderr, "pivex-iof: 予期しない失敗です");
  }
  return 1;
}
