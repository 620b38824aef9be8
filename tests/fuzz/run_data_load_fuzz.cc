// Any RUN_DATA image, with any intent file beside it: loading it (the
// intent's repair first), then looking entries up, adding one and editing
// one, stays inside the tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/settings.h"
#include "support/memory_file_system.h"
#include "store/edited_entry.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "entries/run_data_opening.h"
#include "entries/startup_dialogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pivex;
  platform::MemoryFileSystem files;
  std::string image(reinterpret_cast<const char*>(data), size);
  // Most images carry the keyword, so that the loader gets past the check.
  if (size >= CLASS_AREA_SIZE && (data[size - 1] & 1) == 0) image.replace(0, 9, std::string("PIVEX103\0", 9));
  // Some inputs end in an intent file, most of those with its keyword.
  if (size > CLASS_AREA_SIZE + 64 && (data[size - 1] & 2) != 0) {
    std::string intent = image.substr(image.size() - image.size() / 4);
    image.resize(image.size() - intent.size());
    // The keyword of the layout written now, or of the earlier one.
    if ((data[size - 1] & 4) != 0) intent.replace(0, 8, (data[size - 1] & 8) != 0 ? "PVXINTN2" : "PVXINTNT");
    files.set("RUN_DATA.intent", intent);
  }
  files.set("RUN_DATA", image);
  files.set("CLASS.IN", "");
  files.set("ENTRY.IN", "");
  Settings settings;
  settings.quiet_mode = (size % 2) == 0;
  CapturedStartupOutput out;
  auto event = std::make_unique<Event>();
  clear_event_data(*event);
  RunDataFile file(*event, settings, files, out);
  if (open_run_data(file, *event, settings, files, out) != 0) return 0;
  int entries = 0;
  while (entries < MAX_ENTRIES && event->slot(entries + 1).entry_number != ENTRY_END) ++entries;
  if (entries > MAX_ENTRIES) std::abort();
  for (int i = 1; i <= entries; ++i) {
    if (find_entry(*event, file, event->slot(i).entry_number) == ST_FOUND) {
      if (event->current_record.slot_index >= END_SLOT) std::abort();
      event->current_record.stage[0].start = MARK_NONE;
      store_edited_entry(file, *event);
    }
  }
  if (find_or_add_entry(*event, file, 0xFFFE) == ST_NEW) file.write_entry_record();
  int index = 0;
  find_free_class(*event, index);
  return 0;
}
