// Any entry file: no entry is stored without a real preliminary class, with
// an entry number outside 1..0xFFFE, or with a start that cannot be shown, and
// the counters equal what a later start counts from the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/settings.h"
#include "support/memory_file_system.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "entries/run_data_opening.h"
#include "entries/startup_dialogue.h"
#include "store/class_selector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pivex;
  platform::MemoryFileSystem files;
  files.set("CLASS.IN", "$MF,10,12:00,60,*,3,6,1:30\r\n@M21,MF,1,2:00\r\n@W21,*,1,2:00\r\n");
  files.set("ENTRY.IN", std::string(reinterpret_cast<const char*>(data), size));
  Settings settings;
  settings.quiet_mode = (size % 2) == 0;
  CapturedStartupOutput out;
  auto event = std::make_unique<Event>();
  clear_event_data(*event);
  auto file = std::make_unique<RunDataFile>(*event, settings, files, out);
  if (open_run_data(*file, *event, settings, files, out) != 0) std::abort();
  for (int i = 1; i <= MAX_ENTRIES && event->slot(i).entry_number != ENTRY_END; ++i) {
    const EntrySlot& s = event->slot(i);
    if (s.entry_number == ENTRY_DELETED) std::abort();
    if (s.class_index[0] != 2 && s.class_index[0] != 3) std::abort();
    if (s.start[0] != MARK_NONE && (s.start[0] == 0 || s.start[0] > 0x7FFF)) std::abort();
  }
  const EventCounters imported = event->counters;
  file.reset();
  auto loaded = std::make_unique<Event>();
  clear_event_data(*loaded);
  RunDataFile again(*loaded, settings, files, out);
  if (open_run_data(again, *loaded, settings, files, out) != 0) std::abort();
  if (loaded->counters.starters != imported.starters || loaded->counters.remaining != imported.remaining) {
    std::abort();
  }
  return 0;
}
