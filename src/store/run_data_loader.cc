#include "store/run_data_loader.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "core/settings.h"
#include "platform/file_io.h"
#include "platform/sjis_text.h"
#include "platform/visible_text.h"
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

// A lock another program holds, or one that cannot be taken.
void show_lock_error(StartupOutput& out, platform::FileSystem& files, const std::string& name, int error) {
  static const std::string kInUse = platform::to_sjis(" は他のプログラムが使用中です\n");
  if (error == EWOULDBLOCK || error == EAGAIN) {
    out.print_error(data_file_text() + platform::visible_text(name) + kInUse);
  } else {
    show_run_data_open_error(out, files, name, error);
  }
}

}  // namespace

void show_run_data_open_error(StartupOutput& out, platform::FileSystem& files, const std::string& name,
                              int error) {
  static const std::string kOpenError = platform::to_sjis(" オープンエラー ");
  out.print(data_file_text() + platform::visible_text(name));
  out.print_error(kOpenError + ": " + platform::visible_text(files.error_text(error)) + "\n");
}

StatusCode lock_run_data(RunDataFile& file, const Settings& settings, platform::FileSystem& files,
                         StartupOutput& out) {
  // One program per run data file: refuse before anything is written.
  int error = 0;
  const std::string lock = file.event_files().name(platform::EventFile::lock);
  if (file.locks().take_lock_file(lock, error)) return ST_OK;
  // A lock file that is a link is named itself.
  show_lock_error(out, files, error == platform::ERROR_NOT_OWN_FILE ? lock : settings.run_data_name, error);
  return E_FATAL;
}

// The lock on the run data file itself, once it exists under its name.
StatusCode lock_data_file(RunDataFile& file, const std::string& name, platform::FileSystem& files,
                          StartupOutput& out) {
  int error = 0;
  if (file.locks().take_data_lock(name, error)) return ST_OK;
  show_lock_error(out, files, name, error);
  return E_FATAL;
}

StatusCode load_run_data(RunDataFile& file, Event& event, const Settings& settings, platform::FileSystem& files,
                         StartupOutput& out, bool& told) {
  told = false;
  const std::string& name = settings.run_data_name;
  if (const StatusCode status = lock_data_file(file, name, files, out); status != ST_OK) return status;
  int error = 0;
  if (!file.open_file(name, error)) {
    show_run_data_open_error(out, files, name, error);
    return E_FATAL;
  }
  file.load_image();
  if (const StatusCode status = check_class_area(file, event, settings, out); status != ST_OK) return status;
  // What a power cut left half done is undone (or put back) before the recount.
  return file.repair_after_cut(told);
}

StatusCode reload_run_data(RunDataFile& file, Event& event, const Settings& settings, StartupOutput& out) {
  file.load_image();
  return check_class_area(file, event, settings, out);
}

void finish_run_data_open(RunDataFile& file, Event& event) {
  file.reopen_run_data();
  event.current_record.slot_index = 0;
  event.current_record.entry_number = 0;
}

StatusCode check_class_area(RunDataFile& file, Event& event, const Settings& settings, StartupOutput& out) {
  const long got = file.image().class_area(event.class_area);
  if (got != CLASS_AREA_SIZE) {
    show_startup_message(out, E_BAD_CLASS_DATA, decimal(std::max(got, 0L)));
    return E_BAD_CLASS_DATA;
  }
  const auto& magic = event.class_area.header.magic;
  std::size_t len = 0;
  while (len < magic.size() && magic[len] != 0) ++len;
  const std::string found(reinterpret_cast<const char*>(magic.data()), len);
  if (found != settings.run_data_keyword) {
    show_startup_message(out, E_BAD_DATA_FILE, found);
    return E_BAD_DATA_FILE;
  }
  if (const std::string problem = class_area_problem(event.class_area); !problem.empty()) {
    out.print_error("  " + platform::visible_text(settings.run_data_name) + " : " + problem + "\n");
    return E_BAD_DATA_FILE;
  }
  for (int i = 1; i <= MAX_CLASSES && !event.cls(i).is_end(); ++i) {
    event.cls(i).starter_count = 0;
    event.cls(i).ranked_count = 0;
  }
  return ST_OK;
}

EntryLoad load_entries(RunDataFile& file, Event& event, const Settings& settings, StartupOutput& out) {
  EventCounters& c = event.counters;
  c = EventCounters{};

  int i = 1;
  int ignored = 0;
  // Slot 1199 never holds an entry, so at most 1198 records are taken; a
  // record whose entry number is 0 ends the entries as it ends the table.
  for (; i <= MAX_ENTRIES; ++i) {
    if (!file.image().is_kept(i) || file.read_kept_entry_record(i) != ST_FOUND) break;
    EntryRecord& r = event.current_record;
    if (r.entry_number == ENTRY_END) break;
    EntrySlot& slot = event.slot(i);
    slot = EntrySlot{};
    slot.entry_number = r.entry_number;
    EntryRecordBytes bytes{};
    file.image().record_bytes(i, bytes);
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
    if (!settings.quiet_mode) {
      out.print(" Rec " + decimal(i) + " : " + decimal(r.entry_number) + " " +
                platform::visible_text(field_text(r.name)) + "\n");
    }
  }
  if (i <= MAX_ENTRIES) {
    const long long tail = file.open_file_size() - static_cast<long long>(entry_record_offset(i));
    if (tail > 0 && tail < ENTRY_RECORD_SIZE) out.print_error(cut_record_line(i, tail));
  }
  event.slot(i).entry_number = ENTRY_END;
  event.slot(i + 1).entry_number = ENTRY_END;
  return EntryLoad{i - 1, ignored};
}

void show_entry_count(StartupOutput& out, int entries) {
  static const std::string kCount = platform::to_sjis("  データファイルのエントリ数  : ");
  out.print(kCount + decimal(entries) + "\n");
}

}  // namespace pivex
