// pivex-iof: the event's result and start lists in the orienteering data
// standard (IOF XML 3.0), read from a run data file without changing it.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/file_size_signal.h"
#include "platform/visible_text.h"
#include "reports/iof/iof_export.h"

namespace {

int run(int argc, char** argv) {
  using namespace pivex::iof;
  using pivex::platform::visible_text;
  const std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "pivex-iof";
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  for (const std::string& a : args) {
    if (a == "-H" || a == "-h" || a == "--help") {
      std::fputs(export_usage(program).c_str(), stdout);
      return 0;
    }
  }
  ExportOptions options;
  std::string error;
  if (!parse_export_options(args, options, error)) {
    std::fprintf(stderr, "%s\n%s", visible_text(error).c_str(), export_usage(visible_text(program)).c_str());
    return 2;
  }
  if (options.watch) return watch_and_export(options);
  if (export_once(options, error) != 0) {
    // The message holds file names and system texts: shown, never obeyed.
    std::fprintf(stderr, "%s\n", visible_text(error).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// Every failure is a message and exit status 1; nothing ends the program
// with an exception, whatever the command line or the files hold.
int main(int argc, char** argv) {
  pivex::platform::ignore_file_size_signal();
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pivex-iof: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "pivex-iof: unexpected failure\n");
  }
  return 1;
}
