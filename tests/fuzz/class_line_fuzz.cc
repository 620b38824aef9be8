// Any class file: the import never reads or writes outside the class area and
// never stores a class that a selector could not name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/settings.h"
#include "support/memory_file_system.h"
#include "entries/class_import.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "entries/run_data_opening.h"
#include "entries/startup_dialogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pivex;
  platform::MemoryFileSystem files;
  files.set("CLASS.IN", std::string(reinterpret_cast<const char*>(data), size));
  files.set("ENTRY.IN", "1,A,,*,10:00\r\n");
  Settings settings;
  settings.quiet_mode = (size % 2) == 0;
  CapturedStartupOutput out;
  auto event = std::make_unique<Event>();
  clear_event_data(*event);
  RunDataFile file(*event, settings, files, out);
  if (open_run_data(file, *event, settings, files, out) != 0) std::abort();
  for (int i = 1; i <= MAX_CLASSES && !event->cls(i).is_end(); ++i) {
    if (!is_valid_class_name(class_name(event->cls(i)))) std::abort();
  }
  if (event->base_hour() > 17) std::abort();
  return 0;
}
