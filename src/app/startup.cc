#include "app/startup.h"

#include <clocale>
#include <memory>

#include "app/options.h"
#include "app/settings.h"
#include "app/terminal_text.h"
#include "store/event.h"

namespace pivex {

int run_program(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const TerminalEncoding encoding = locale_encoding();

  print_terminal(banner_text(), encoding);

  auto event = std::make_unique<Event>();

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
  return 0;
}

}  // namespace pivex
