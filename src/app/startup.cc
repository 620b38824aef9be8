#include "app/startup.h"

#include <clocale>
#include <memory>

#include "app/options.h"
#include "app/settings.h"
#include "app/terminal_text.h"
#include "platform/file_io.h"
#include "store/event.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "store/startup_output.h"

namespace pivex {

int run_program(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const TerminalEncoding encoding = locale_encoding();

  print_terminal(banner_text(), encoding);

  // The event is cleared before the options are read, so a new run data file
  // always gets the built-in keyword (-K only changes what an existing file
  // must carry).
  auto event = std::make_unique<Event>();
  clear_event_data(*event);

  // There is no interrupt vector table to look at: the machine type starts
  // as PC-98 and only -N / -V change it.
  Settings settings;
  settings.machine_is_pc98 = true;

  const StatusCode st = parse_options(argc, argv, settings, encoding);
  if (st != ST_OK) {
    if (st != ST_HELP) print_terminal(argument_error_text(), encoding);
    print_usage(argc > 0 ? argv[0] : "pivex", encoding);
    return 0;
  }

  platform::PosixFileSystem files;
  TerminalStartupOutput startup_output;
  RunDataFile run_data(*event, settings, files, startup_output);
  if (const int exit_status = run_data.open_run_data(); exit_status != 0) return exit_status;

  return 0;
}

}  // namespace pivex
