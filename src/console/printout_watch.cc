#include "console/printout_watch.h"

#include <string>

#include "console/console.h"
#include "printing/printer.h"

namespace pivex {

std::function<bool()> printout_watch(Console& console, Printer& printer) {
  return [&console, &printer] {
    const bool under_way = printer.pump();
    if (const std::string notice = printer.take_failure_notice(); !notice.empty()) {
      console.show_notice_aside(notice);
    }
    return under_way;
  };
}

}  // namespace pivex
