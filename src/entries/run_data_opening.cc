#include "entries/run_data_opening.h"

#include <algorithm>
#include <string>

#include "core/settings.h"
#include "entries/class_import.h"
#include "entries/import_target.h"
#include "entries/entry_import.h"
#include "entries/startup_dialogue.h"
#include "platform/event_files.h"
#include "platform/file_io.h"
#include "platform/sjis_text.h"
#include "store/event.h"
#include "store/run_data_file.h"
#include "store/run_data_format.h"
#include "store/run_data_loader.h"

namespace pivex {

namespace {

// Builds the file under a temporary name and gives it its own name only when
// both imports are complete and on the disk.
StatusCode create_run_data(RunDataFile& file, Event& event, const Settings& settings, platform::FileSystem& files,
                           StartupDialogue& out) {
  static const std::string kAreaWrite = platform::to_sjis("  クラスデータ領域の書込みエラー  ");
  static const std::string kClassWrite = platform::to_sjis("  クラスデータの書込みエラー ");
  const std::string& name = settings.run_data_name;
  const std::string temporary = file.event_files().name(platform::EventFile::new_file);

  int error = 0;
  if (!file.create_file(temporary, error)) {
    show_run_data_open_error(out, files, temporary, error);
    return E_FATAL;
  }
  long written = 0;
  if (file.write_class_area(&written) != ST_OK) {
    out.print(kAreaWrite + std::to_string(std::max(written, 0L)) + "\n");
    file.close_file();
    files.remove(temporary);
    return E_WRITE;
  }

  const ImportTarget target{file, event, settings, files, out};
  StatusCode status = import_classes(target);
  if (status == ST_OK) status = import_entries(target);
  if (status == ST_OK && file.sync() != ST_OK) {
    out.print_error(kClassWrite + ": " + file.last_error_text() + "\n");
    status = E_WRITE;
  }
  file.close_file();
  // The intent file is there, owing nothing, before the new file has its name.
  if (status == ST_OK) status = file.start_intent();
  if (status != ST_OK) {
    files.remove(temporary);
    return status;
  }
  if (!files.replace(temporary, name, error)) {
    show_run_data_open_error(out, files, name, error);
    files.remove(temporary);
    return E_FATAL;
  }
  file.set_open_name(name);
  return ST_OK;
}

}  // namespace

StatusCode open_run_data(RunDataFile& file, Event& event, const Settings& settings, platform::FileSystem& files,
                         StartupDialogue& out) {
  const std::string& name = settings.run_data_name;
  if (const StatusCode status = lock_run_data(file, settings, files, out); status != ST_OK) return status;

  if (files.file_size(name) < CLASS_AREA_SIZE) {
    StatusCode status = create_run_data(file, event, settings, files, out);
    if (status == ST_OK) status = lock_data_file(file, name, files, out);
    if (status != ST_OK) {
      file.locks().release_lock_file();
      return status;
    }
  } else {
    bool told = false;
    if (const StatusCode status = load_run_data(file, event, settings, files, out, told); status != ST_OK) {
      // Another name of a file a program holds, say: refused, nothing stays.
      file.locks().release_lock_file();
      return status;
    }
    if (told) {
      // The operator reads what the start-up undid or put back; only then
      // is the intent cleared, so that a cut before never leaves it untold.
      out.wait_key();
      if (int error = 0; !file.intent().acknowledge_repair(error)) {
        show_run_data_open_error(out, files, file.event_files().name(platform::EventFile::intent), error);
        return E_WRITE;
      }
      if (const StatusCode status = reload_run_data(file, event, settings, out); status != ST_OK) return status;
    }
    const EntryLoad loaded = load_entries(file, event, settings, out);
    // The operator reads which records were left out.
    if (loaded.ignored > 0) out.wait_key();
    if (loaded.entries == 0) show_startup_message_wait(out, E_NO_ENTRIES);
    show_entry_count(out, loaded.entries);
  }
  finish_run_data_open(file, event);
  return ST_OK;
}

}  // namespace pivex
