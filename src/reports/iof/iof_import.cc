#include "reports/iof/iof_import.h"

#include "reports/iof/iof_print.h"

namespace pivex::iof {

int run_import(const ImportOptions&) {
  print_line(stderr, "import はまだ使えません");
  return 1;
}

}  // namespace pivex::iof
