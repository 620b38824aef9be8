#include "store/run_data_loader.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "core/settings.h"
#include "platform/file_io.h"
#include "platform/sjis_text.h"
#include "platform/visible_text.h"
#include "store/class_import.h"
#include "store/entry_import.h"
#include "store/event_store.h"
#include "store/run_data_check.h"
#include "store/run_data_file.h"
#include "store/run_data_format.h"
#include "store/stage_counters.h"
#include "store/startup_output.h"

namespace pivex {

namespace {

std::string decimal(long v) { return std::to_string(v); }

const std::string& data_file_text() {
  static const std::string text = platform::to_sjis("  データファイル ");
  return text;
}

void show_open_error(RunDataFile& file, const std::string& name, int error) {
  static const std::string kOpenError = platform::to_sjis(" オープンエラー ");
  file.output().print(data_file_text() + platform::visible_text(name));
  file.output().print_error(kOpenError + ": " + platform::visible_text(file.files().error_text(error)) + "\n");
}

void show_open_error(RunDataFile& file, int error) { show_open_error(file, file.settings().run_data_name, error); }

// A lock another program holds, or one that cannot be taken.
void show_lock_error(RunDataFile& file, const std::string& name, int error) {
  static const std::string kInUse = platform::to_sjis(" は他のプログラムが使用中です\n");
  if (error == EWOULDBLOCK || error == EAGAIN) {
    file.output().print_error(data_file_text() + platform::visible_text(name) + kInUse);
  } else {
    show_open_error(file, name, error);
  }
}

// The lock on the run data file itself, once it exists under its name.
StatusCode lock_data_file(RunDataFile& file, const std::string& name) {
  int error = 0;
  if (file.take_data_lock(name, error)) return ST_OK;
  show_lock_error(file, name, error);
  return E_FATAL;
}

// Builds the file under a temporary name and gives it its own name only when
// both imports are complete and on the disk.
StatusCode create_run_data(RunDataFile& file) {
  static const std::string kAreaWrite = platform::to_sjis("  クラスデータ領域の書込みエラー  ");
  static const std::string kClassWrite = platform::to_sjis("  クラスデータの書込みエラー ");
  const std::string& name = file.settings().run_data_name;
  const std::string temporary = file.event_files().name(platform::EventFile::new_file);
  platform::FileSystem& files = file.files();

  int error = 0;
  if (!file.create_file(temporary, error)) {
    show_open_error(file, error);
    return E_FATAL;
  }
  long written = 0;
  if (file.write_class_area(&written) != ST_OK) {
    file.output().print(kAreaWrite + decimal(std::max(written, 0L)) + "\n");
    file.close_file();
    files.remove(temporary);
    return E_WRITE;
  }

  StatusCode status = import_classes(file);
  if (status == ST_OK) status = import_entries(file);
  if (status == ST_OK && file.sync() != ST_OK) {
    file.output().print_error(kClassWrite + ": " + file.last_error_text() + "\n");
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
    show_open_error(file, error);
    files.remove(temporary);
    return E_FATAL;
  }
  file.set_open_name(name);
  return ST_OK;
}

}  // namespace

StatusCode open_run_data(RunDataFile& file) {
  const std::string& name = file.settings().run_data_name;
  Event& event = file.event();

  // One program per run data file: refuse before anything is written.
  int error = 0;
  if (!file.take_lock(error)) {
    show_lock_error(file, name, error);
    return E_FATAL;
  }

  if (file.files().file_size(name) < CLASS_AREA_SIZE) {
    StatusCode status = create_run_data(file);
    if (status == ST_OK) status = lock_data_file(file, name);
    if (status != ST_OK) {
      file.release_lock();
      return status;
    }
  } else {
    // Another name of a file a program holds: refused, and nothing stays.
    if (const StatusCode status = lock_data_file(file, name); status != ST_OK) {
      file.release_lock();
      return status;
    }
    if (!file.open_file(name, error)) {
      show_open_error(file, error);
      return E_FATAL;
    }
    file.load_image();
    if (const StatusCode status = check_class_area(file); status != ST_OK) return status;
    // What a power cut left half done is undone (or put back) before the recount.
    bool repaired = false;
    if (const StatusCode status = file.repair_after_cut(repaired); status != ST_OK) return status;
    if (repaired) {
      file.load_image();
      if (const StatusCode status = check_class_area(file); status != ST_OK) return status;
    }
    load_entries(file);
  }
  file.reopen_run_data();
  event.current_record.slot_index = 0;
  event.current_record.entry_number = 0;
  return ST_OK;
}

StatusCode check_class_area(RunDataFile& file) {
  Event& event = file.event();
  const long got = file.loaded_class_area(event.class_area);
  if (got != CLASS_AREA_SIZE) {
    show_startup_message(file.output(), E_BAD_CLASS_DATA, decimal(std::max(got, 0L)));
    return E_BAD_CLASS_DATA;
  }
  const auto& magic = event.class_area.header.magic;
  std::size_t len = 0;
  while (len < magic.size() && magic[len] != 0) ++len;
  const std::string found(reinterpret_cast<const char*>(magic.data()), len);
  if (found != file.settings().run_data_keyword) {
    show_startup_message(file.output(), E_BAD_DATA_FILE, found);
    return E_BAD_DATA_FILE;
  }
  if (const std::string problem = class_area_problem(event.class_area); !problem.empty()) {
    file.output().print_error("  " + platform::visible_text(file.settings().run_data_name) + " : " + problem + "\n");
    return E_BAD_DATA_FILE;
  }
  for (int i = 1; i <= MAX_CLASSES && !event.cls(i).is_end(); ++i) {
    event.cls(i).starter_count = 0;
    event.cls(i).ranked_count = 0;
  }
  return ST_OK;
}

StatusCode load_entries(RunDataFile& file) {
  static const std::string kCount = platform::to_sjis("  データファイルのエントリ数  : ");
  Event& event = file.event();
  StartupOutput& out = file.output();
  EventCounters& c = event.counters;
  c = EventCounters{};

  int i = 1;
  int ignored = 0;
  // Slot 1199 never holds an entry, so at most 1198 records are taken; a
  // record whose entry number is 0 ends the entries as it ends the table.
  for (; i <= MAX_ENTRIES; ++i) {
    if (!file.is_kept(i) || file.read_kept_entry_record(i) != ST_FOUND) break;
    EntryRecord& r = event.current_record;
    if (r.entry_number == ENTRY_END) break;
    EntrySlot& slot = event.slot(i);
    slot = EntrySlot{};
    slot.entry_number = r.entry_number;
    EntryRecordBytes bytes{};
    file.kept_record_bytes(i, bytes);
    if (const std::string problem = entry_record_problem(bytes); !problem.empty()) {
      // Never an entry: the slot is what a deleted record makes of it.
      out.print_error(ignored_record_line(i, problem));
      ++ignored;
      slot.entry_number = ENTRY_DELETED;
    }
    if (slot.entry_number == ENTRY_DELETED) {
      slot.class_index = {CLASS_INDEX_DELETED, CLASS_INDEX_DELETED};
      continue;
    }
    for (int k = 0; k < STAGES; ++k) {
      StageResult& s = r.stage[k];
      if (is_mark(s.elapsed)) s.finish = s.elapsed;
      slot.class_index[k] = s.class_index;
      slot.status[k] = s.status;
      slot.start[k] = s.start;
      slot.finish[k] = s.finish;
      slot.elapsed[k] = s.elapsed;
      slot.place[k] = s.place;
      count_stage(event, k, s.class_index, s.start, s.finish, s.status, +1);
    }
    if (!file.settings().quiet_mode) {
      out.print(" Rec " + decimal(i) + " : " + decimal(r.entry_number) + " " +
                platform::visible_text(field_text(r.name)) + "\n");
    }
  }
  if (i <= MAX_ENTRIES) {
    const long long tail = file.open_file_size() - static_cast<long long>(entry_record_offset(i));
    if (tail > 0 && tail < ENTRY_RECORD_SIZE) out.print_error(cut_record_line(i, tail));
  }
  if (ignored > 0) out.wait_key();  // the operator reads which records were left out
  if (i == 1) show_startup_message_wait(out, E_NO_ENTRIES);
  event.slot(i).entry_number = ENTRY_END;
  event.slot(i + 1).entry_number = ENTRY_END;
  out.print(kCount + decimal(i - 1) + "\n");
  return ST_OK;
}

}  // namespace pivex
