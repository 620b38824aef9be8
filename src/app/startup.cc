#include "app/startup.h"

#include <cstdio>

#include "platform/sjis_text.h"

namespace pivex {

// Minimal sequence until the subsystems arrive: banner, then a clean end.
int run_program(int /*argc*/, char** /*argv*/) {
  const std::string banner = platform::to_utf8(platform::to_sjis("Ｐｉｖｅｘ           Ver.1.09  by Pivex team  Sep 23 1997\n\n"));
  std::fputs(banner.c_str(), stdout);
  return 0;
}

}  // namespace pivex
