// pivex-iof: the event's result and start lists in the orienteering data
// standard (IOF XML 3.0), read from a run data file without changing it.
#include <cstdio>
#include <string>
#include <vector>

#include "reports/iof/iof_export.h"

int main(int argc, char** argv) {
  using namespace pivex::iof;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "-H" || a == "-h" || a == "--help") {
      std::fputs(export_usage(argv[0]).c_str(), stdout);
      return 0;
    }
  }
  ExportOptions options;
  std::string error;
  if (!parse_export_options(args, options, error)) {
    std::fprintf(stderr, "%s\n%s", error.c_str(), export_usage(argv[0]).c_str());
    return 2;
  }
  if (options.watch) return watch_and_export(options);
  if (export_once(options, error) != 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
