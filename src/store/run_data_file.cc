#include "store/run_data_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/settings.h"
#include "platform/file_io.h"
#include "platform/sjis_text.h"
#include "store/class_import.h"
#include "store/entry_import.h"
#include "store/event_store.h"
#include "store/guarded_run_file.h"
#include "store/intent_startup.h"
#include "store/run_data_format.h"
#include "store/startup_output.h"

namespace pivex {

namespace {


std::string decimal(long v) { return std::to_string(v); }

// What one stage of an entry adds to the counters; applied with +1 to count
// a stage in and -1 to count it out, so that the counters stay what the
// loader would count from the file.
void count_stage(Event& event, int k, std::uint8_t class_index, TimeValue start, TimeValue finish,
                 std::uint8_t status, int sign) {
  if (!stage_counts(class_index, start)) return;
  EventCounters& c = event.counters;
  ClassRecord& cls = event.cls(class_index);
  const auto add = [sign](std::uint16_t& counter) { counter = static_cast<std::uint16_t>(counter + sign); };
  add(c.starters[k]);
  add(cls.starter_count);
  if (still_out(status)) {
    add(c.remaining[k]);
    if (sign > 0) cls.latest_start = std::max(cls.latest_start, start);
  } else {
    add(cls.ranked_count);
    if ((status & STATUS_DNS) != 0) {
      add(c.absent[k]);
    } else if (sign > 0 && (status & STATUS_RECORDED) != 0 && !is_mark(finish)) {
      c.latest_finish = std::max(c.latest_finish, finish);
    }
  }
}

}  // namespace

RunDataFile::RunDataFile(Event& event, const Settings& settings, platform::FileSystem& files,
                         StartupOutput& out)
    : event_(event),
      settings_(settings),
      files_(files),
      out_(out),
      intent_(files),
      records_(static_cast<std::size_t>(END_SLOT) * ENTRY_RECORD_SIZE),
      kept_(END_SLOT, 0) {}

RunDataFile::~RunDataFile() {
  // Places a commit left to be synced at the next wait reach the disk even
  // when the program ends first.
  sync_deferred();
}

std::string RunDataFile::last_error_text() const { return files_.error_text(last_error_); }

int RunDataFile::open_run_data() {
  static const std::string kDataFile = platform::to_sjis("  データファイル ");
  static const std::string kOpenError = platform::to_sjis(" オープンエラー ");
  static const std::string kInUse = platform::to_sjis(" は他のプログラムが使用中です\n");
  const std::string& name = settings_.run_data_name;
  std::fill(kept_.begin(), kept_.end(), 0);

  // One program per run data file: refuse before anything is written.
  int error = 0;
  lock_ = files_.try_lock(name + ".lock", error);
  if (!lock_) {
    if (error == EWOULDBLOCK || error == EAGAIN) {
      out_.print_error(kDataFile + name + kInUse);
    } else {
      out_.print(kDataFile + name);
      out_.print_error(kOpenError + ": " + files_.error_text(error) + "\n");
    }
    return EXIT_OPEN_FAILED;
  }

  const long long size = files_.file_size(name);
  if (size < CLASS_AREA_SIZE) {
    const int status = create_run_data();
    if (status != 0) return status;
  } else {
    file_ = files_.open_read_write(name, error);
    if (!file_) {
      out_.print(kDataFile + name);
      out_.print_error(kOpenError + ": " + files_.error_text(error) + "\n");
      return EXIT_OPEN_FAILED;
    }
    open_name_ = name;
    if (check_class_area() == E_FATAL) return EXIT_BAD_FILE;
    bool repaired = false;
    if (const int status = repair_after_cut(intent_, *file_, name, out_, repaired); status != 0) return status;
    if (repaired && check_class_area() == E_FATAL) return EXIT_BAD_FILE;
    load_entries();
  }
  reopen_run_data();
  event_.current_record.slot_index = 0;
  event_.current_record.entry_number = 0;
  return 0;
}

// Builds the file under a temporary name and gives it its own name only when
// both imports are complete and on the disk.
int RunDataFile::create_run_data() {
  static const std::string kDataFile = platform::to_sjis("  データファイル ");
  static const std::string kOpenError = platform::to_sjis(" オープンエラー ");
  static const std::string kAreaWrite = platform::to_sjis("  クラスデータ領域の書込みエラー  ");
  static const std::string kClassWrite = platform::to_sjis("  クラスデータの書込みエラー ");
  const std::string& name = settings_.run_data_name;
  const std::string temporary = name + ".new";

  int error = 0;
  file_ = files_.create(temporary, error);
  if (!file_) {
    out_.print(kDataFile + name);
    out_.print_error(kOpenError + ": " + files_.error_text(error) + "\n");
    return EXIT_OPEN_FAILED;
  }
  open_name_ = temporary;

  const ClassAreaBytes area = encode_class_area(event_.class_area);
  const long written = file_->write_at(0, area.data(), area.size());
  if (written != CLASS_AREA_SIZE) {
    out_.print(kAreaWrite + decimal(std::max(written, 0L)) + "\n");
    file_.reset();
    files_.remove(temporary);
    return EXIT_WRITE_FAILED;
  }

  int status = import_classes(*this);
  if (status == 0) status = import_entries(*this);
  if (status == 0 && sync() != ST_OK) {
    out_.print_error(kClassWrite + ": " + last_error_text() + "\n");
    status = EXIT_WRITE_FAILED;
  }
  file_.reset();
  // The intent file is there, owing nothing, before the new file has its name.
  if (status == 0) status = start_intent(intent_, name, out_);
  if (status != 0) {
    files_.remove(temporary);
    return status;
  }
  if (!files_.replace(temporary, name, error)) {
    out_.print(kDataFile + name);
    out_.print_error(kOpenError + ": " + files_.error_text(error) + "\n");
    files_.remove(temporary);
    return EXIT_OPEN_FAILED;
  }
  open_name_ = name;
  return 0;
}

StatusCode RunDataFile::check_class_area() {
  ClassAreaBytes bytes{};
  const long got = file_ ? file_->read_at(0, bytes.data(), bytes.size()) : -1;
  if (got != CLASS_AREA_SIZE) {
    show_startup_message(out_, E_BAD_CLASS_DATA, decimal(std::max(got, 0L)));
    return E_FATAL;
  }
  decode_class_area(bytes, event_.class_area);
  const auto& magic = event_.class_area.header.magic;
  std::size_t len = 0;
  while (len < magic.size() && magic[len] != 0) ++len;
  const std::string found(reinterpret_cast<const char*>(magic.data()), len);
  if (found != settings_.run_data_keyword) {
    show_startup_message(out_, E_BAD_DATA_FILE, found);
    return E_FATAL;
  }
  for (int i = 1; i <= MAX_CLASSES && !event_.cls(i).is_end(); ++i) {
    event_.cls(i).starter_count = 0;
    event_.cls(i).ranked_count = 0;
  }
  return ST_OK;
}

StatusCode RunDataFile::load_entries() {
  static const std::string kCount = platform::to_sjis("  データファイルのエントリ数  : ");
  EventCounters& c = event_.counters;
  c = EventCounters{};
  read_entry_record(0);  // the placeholder record, discarded

  int i = 1;
  // Slot 1199 never holds an entry, so at most 1198 records are taken; a
  // record whose entry number is 0 ends the entries as it ends the table.
  for (; i <= MAX_ENTRIES; ++i) {
    if (read_entry_record(i) != ST_FOUND) break;
    EntryRecord& r = event_.current_record;
    if (r.entry_number == ENTRY_END) break;
    EntrySlot& slot = event_.slot(i);
    slot = EntrySlot{};
    slot.entry_number = r.entry_number;
    if (r.entry_number == ENTRY_DELETED) {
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
      count_stage(event_, k, s.class_index, s.start, s.finish, s.status, +1);
    }
    if (!settings_.quiet_mode) {
      out_.print(" Rec " + decimal(i) + " : " + decimal(r.entry_number) + " " +
                 std::string(field_text(r.name)) + "\n");
    }
  }
  if (i == 1) show_startup_message_wait(out_, E_NO_ENTRIES);
  event_.slot(i).entry_number = ENTRY_END;
  event_.slot(i + 1).entry_number = ENTRY_END;
  out_.print(kCount + decimal(i - 1) + "\n");
  return ST_OK;
}

StatusCode RunDataFile::read_entry_record(int slot) {
  if (!file_ || slot < 0 || slot >= END_SLOT) return E_NO_SUCH_CODE;
  EntryRecordBytes bytes{};
  const long got = file_->read_at(entry_record_offset(slot), bytes.data(), bytes.size());
  if (got != ENTRY_RECORD_SIZE) {
    if (got < 0) last_error_ = file_->error_number();
    return E_NO_SUCH_CODE;
  }
  keep_record(slot, bytes.data());
  decode_entry_record(bytes, event_.current_record);
  // The record belongs where it was read, whatever its own field says, so a
  // damaged field can never send the next write onto another entry.
  event_.current_record.slot_index = static_cast<std::uint16_t>(slot);
  return ST_FOUND;
}

StatusCode RunDataFile::read_kept_entry_record(int slot) {
  if (!file_ || slot < 0 || slot >= END_SLOT) return E_NO_SUCH_CODE;
  if (kept_[static_cast<std::size_t>(slot)] == 0) return read_entry_record(slot);
  EntryRecordBytes bytes{};
  std::copy_n(records_.begin() + static_cast<long>(slot) * ENTRY_RECORD_SIZE, bytes.size(), bytes.begin());
  decode_entry_record(bytes, event_.current_record);
  event_.current_record.slot_index = static_cast<std::uint16_t>(slot);
  return ST_FOUND;
}

void RunDataFile::keep_record(int slot, const std::uint8_t* bytes) {
  std::copy_n(bytes, ENTRY_RECORD_SIZE, records_.begin() + static_cast<long>(slot) * ENTRY_RECORD_SIZE);
  kept_[static_cast<std::size_t>(slot)] = 1;
}

// After a failed write the record's bytes in the file are not known.
void RunDataFile::forget_record(int slot) { kept_[static_cast<std::size_t>(slot)] = 0; }

// A record write cut short (a full disk, the file-size limit) leaves the first
// `torn` bytes of the new record in the file. The old record, kept in memory,
// goes back over them (it meets the same limit no earlier) and is synced, so
// the file holds the record as it was. Without a kept copy, or when that
// fails too, the record is no longer known.
void RunDataFile::put_back_torn_record(int slot, long torn) {
  if (torn <= 0) return;  // nothing of the new record reached the file
  const auto at = records_.begin() + static_cast<long>(slot) * ENTRY_RECORD_SIZE;
  if (kept_[static_cast<std::size_t>(slot)] != 0 && file_) {
    const long back = file_->write_at(entry_record_offset(slot), &*at, ENTRY_RECORD_SIZE);
    if (back >= torn && file_->sync()) return;
  }
  forget_record(slot);
}

long RunDataFile::write_record_bytes(int slot, const std::uint8_t* data) {
  if (!file_) {
    last_error_ = EBADF;
    return -1;
  }
  const long written = file_->write_at(entry_record_offset(slot), data, ENTRY_RECORD_SIZE);
  if (written != ENTRY_RECORD_SIZE) {
    last_error_ = file_->error_number();
    put_back_torn_record(slot, written);
  }
  return written;
}

bool RunDataFile::write_bytes(std::uint32_t offset, const std::uint8_t* data, std::size_t n) {
  if (!file_) {
    last_error_ = EBADF;
    return false;
  }
  const long written = file_->write_at(offset, data, n);
  if (written != static_cast<long>(n)) {
    last_error_ = file_->error_number();
    return false;
  }
  return true;
}

StatusCode RunDataFile::write_entry_record() {
  const EntryRecord& r = event_.current_record;
  const int i = r.slot_index;
  if (i >= END_SLOT) return E_WRITE;
  const EntryRecordBytes bytes = encode_entry_record(r);
  if (write_record_bytes(i, bytes.data()) != ENTRY_RECORD_SIZE) return E_WRITE;
  keep_record(i, bytes.data());
  fill_slot_from(r);
  return ST_OK;
}

// A slot that does not yet carry the record's entry number is filled from it
// (both stages, `place` excepted).
void RunDataFile::fill_slot_from(const EntryRecord& r) {
  const int i = r.slot_index;
  if (i == 0) return;  // the placeholder record has no slot
  EntrySlot& slot = event_.slot(i);
  if (slot.entry_number == r.entry_number) return;
  slot.entry_number = r.entry_number;
  for (int k = 0; k < STAGES; ++k) {
    slot.class_index[k] = r.stage[k].class_index;
    slot.start[k] = r.stage[k].start;
    // The slot's finish holds the elapsed mark, as the loader makes it.
    slot.finish[k] = is_mark(r.stage[k].elapsed) ? r.stage[k].elapsed : r.stage[k].finish;
    slot.elapsed[k] = r.stage[k].elapsed;
    slot.status[k] = r.stage[k].status;
  }
}

// The stretch: the next record (at a higher slot) begins in a page the
// stretch already dirties or the page after it (writing the records between
// costs less than a write of its own; a page more to sync costs more), and
// every slot between is kept.
bool RunDataFile::joins_stretch(int last, int next) const {
  // The unit in which the operating system writes a file to the disk.
  constexpr std::uint32_t kPageSize = 4096;
  if (next >= END_SLOT) return false;
  const std::uint32_t last_end = entry_record_offset(last) + ENTRY_RECORD_SIZE - 1;
  if (entry_record_offset(next) / kPageSize > last_end / kPageSize + 1) return false;
  for (int g = last + 1; g < next; ++g) {
    if (kept_[static_cast<std::size_t>(g)] == 0) return false;
  }
  return true;
}

bool RunDataFile::keep_entry_record(int slot) {
  if (!file_ || slot < 0 || slot >= END_SLOT) return false;
  if (kept_[static_cast<std::size_t>(slot)] != 0) return true;
  EntryRecordBytes bytes{};
  const long got = file_->read_at(entry_record_offset(slot), bytes.data(), bytes.size());
  if (got != ENTRY_RECORD_SIZE) {
    if (got < 0) last_error_ = file_->error_number();
    return false;
  }
  keep_record(slot, bytes.data());
  return true;
}

StatusCode RunDataFile::write_place_patches(std::span<const PlacePatch> patches, std::size_t& stored) {
  stored = 0;
  // The bytes of a stage's status and place inside its record.
  const auto status_at = [](const PlacePatch& p) {
    return static_cast<std::size_t>(p.slot_index) * ENTRY_RECORD_SIZE + RECORD_STAGE +
           static_cast<std::size_t>(p.stage) * STAGE_RESULT_SIZE + STAGE_STATUS;
  };
  const auto place_at = [](const PlacePatch& p) {
    return static_cast<std::size_t>(p.slot_index) * ENTRY_RECORD_SIZE + RECORD_STAGE +
           static_cast<std::size_t>(p.stage) * STAGE_RESULT_SIZE + STAGE_PLACE;
  };
  struct OldBytes {
    std::uint8_t status, place_low, place_high;
  };
  std::vector<OldBytes> old(patches.size());
  while (stored < patches.size()) {
    const int first = patches[stored].slot_index;
    if (first >= END_SLOT || patches[stored].stage >= STAGES ||
        kept_[static_cast<std::size_t>(first)] == 0) {
      return E_WRITE;
    }
    std::size_t end = stored + 1;
    int last = first;
    while (end < patches.size()) {
      const int next = patches[end].slot_index;
      if (next < last || patches[end].stage >= STAGES) break;
      if (next != last && (kept_[static_cast<std::size_t>(next)] == 0 || !joins_stretch(last, next))) break;
      last = next;
      ++end;
    }
    // The kept records become the new ones, then go into the file as they
    // lie in memory.
    for (std::size_t j = stored; j < end; ++j) {
      const PlacePatch& p = patches[j];
      std::uint8_t* status = &records_[status_at(p)];
      std::uint8_t* place = &records_[place_at(p)];
      old[j] = OldBytes{*status, place[0], place[1]};
      *status = p.status;
      place[0] = static_cast<std::uint8_t>(p.place & 0xFF);
      place[1] = static_cast<std::uint8_t>(p.place >> 8);
    }
    const std::uint8_t* from = records_.data() + static_cast<std::size_t>(first) * ENTRY_RECORD_SIZE;
    const std::size_t length = static_cast<std::size_t>(last - first + 1) * ENTRY_RECORD_SIZE;
    long written = -1;
    if (!file_) {
      last_error_ = EBADF;
    } else {
      written = file_->write_at(entry_record_offset(first), from, length);
      if (written != static_cast<long>(length)) last_error_ = file_->error_number();
    }
    if (written == static_cast<long>(length)) {
      stored = end;
      continue;
    }
    // Cut short: the records wholly written stay; from the first one that is
    // not, every patched record takes its old bytes again, and the torn one
    // is covered with them in the file too.
    std::size_t failed = stored;
    while (failed < end &&
           written >= static_cast<long>(patches[failed].slot_index - first + 1) * ENTRY_RECORD_SIZE) {
      ++failed;
    }
    for (std::size_t j = end; j-- > failed;) {
      const PlacePatch& p = patches[j];
      records_[status_at(p)] = old[j].status;
      records_[place_at(p)] = old[j].place_low;
      records_[place_at(p) + 1] = old[j].place_high;
    }
    const int torn_slot = patches[failed].slot_index;
    put_back_torn_record(torn_slot, written - static_cast<long>(torn_slot - first) * ENTRY_RECORD_SIZE);
    stored = failed;
    return E_WRITE;
  }
  return ST_OK;
}

StatusCode RunDataFile::write_entry_records(std::span<const EntryRecord> records, std::size_t& stored) {
  stored = 0;
  std::vector<std::uint8_t> stretch;
  while (stored < records.size()) {
    // The stretch: from this record on, as long as the slots ascend, the next
    // record begins in a page the stretch already dirties or the page after
    // it (writing the records between costs less than a write of its own;
    // a page more to sync costs more), and every slot between is kept.
    const int first = records[stored].slot_index;
    if (first >= END_SLOT) return E_WRITE;
    std::size_t end = stored + 1;
    int last = first;
    while (end < records.size()) {
      const int next = records[end].slot_index;
      if (next <= last || !joins_stretch(last, next)) break;
      last = next;
      ++end;
    }
    const auto from = records_.begin() + static_cast<long>(first) * ENTRY_RECORD_SIZE;
    const std::size_t length = static_cast<std::size_t>(last - first + 1) * ENTRY_RECORD_SIZE;
    stretch.assign(from, from + static_cast<long>(length));
    for (std::size_t j = stored; j < end; ++j) {
      const EntryRecordBytes bytes = encode_entry_record(records[j]);
      std::copy(bytes.begin(), bytes.end(),
                stretch.begin() + static_cast<long>(records[j].slot_index - first) * ENTRY_RECORD_SIZE);
    }
    long written = -1;
    if (!file_) {
      last_error_ = EBADF;
    } else {
      written = file_->write_at(entry_record_offset(first), stretch.data(), length);
      if (written != static_cast<long>(length)) last_error_ = file_->error_number();
    }
    for (; stored < end; ++stored) {
      const EntryRecord& r = records[stored];
      const int at = r.slot_index - first;
      if (written < static_cast<long>(at + 1) * ENTRY_RECORD_SIZE) {
        put_back_torn_record(r.slot_index, written - static_cast<long>(at) * ENTRY_RECORD_SIZE);
        return E_WRITE;
      }
      keep_record(r.slot_index, stretch.data() + static_cast<std::size_t>(at) * ENTRY_RECORD_SIZE);
      fill_slot_from(r);
    }
  }
  return ST_OK;
}

StatusCode RunDataFile::store_edited_entry() {
  EntryRecord& r = event_.current_record;
  const int i = r.slot_index;
  if (i < 1 || i > MAX_ENTRIES) return E_WRITE;
  EntrySlot& slot = event_.slot(i);
  const bool known = slot.entry_number == r.entry_number;
  const EntrySlot before = slot;
  EntryRecord edited = r;
  for (int k = 0; k < STAGES; ++k) {
    const TimeValue previous = known ? before.start[k] : 0;
    const TimeValue now = edited.stage[k].start;
    if ((previous == MARK_NONE) != (now == MARK_NONE)) edited.stage[k].status = 0;
  }
  const EntryRecordBytes bytes = encode_entry_record(edited);
  if (write_record_bytes(i, bytes.data()) != ENTRY_RECORD_SIZE) return E_WRITE;
  keep_record(i, bytes.data());
  r = edited;

  // Count the slot's previous state out and the record's state in.
  if (before.entry_number != ENTRY_END && before.entry_number != ENTRY_DELETED) {
    for (int k = 0; k < STAGES; ++k) {
      count_stage(event_, k, before.class_index[k], before.start[k], before.finish[k],
                  before.status[k], -1);
    }
  }
  slot.entry_number = r.entry_number;
  if (r.entry_number == ENTRY_DELETED) {
    // A deleted entry is at once what the loader makes of it.
    const std::uint16_t prev = slot.prev, next = slot.next;
    slot = EntrySlot{};
    slot.entry_number = ENTRY_DELETED;
    slot.prev = prev;
    slot.next = next;
    slot.class_index = {CLASS_INDEX_DELETED, CLASS_INDEX_DELETED};
    return ST_OK;
  }
  for (int k = 0; k < STAGES; ++k) {
    const StageResult& s = r.stage[k];
    slot.class_index[k] = s.class_index;
    slot.status[k] = s.status;
    slot.start[k] = s.start;
    slot.elapsed[k] = s.elapsed;
    slot.finish[k] = is_mark(s.elapsed) ? s.elapsed : s.finish;
    count_stage(event_, k, s.class_index, s.start, slot.finish[k], s.status, +1);
  }
  return ST_OK;
}

StatusCode RunDataFile::write_class_area() {
  const ClassAreaBytes bytes = encode_class_area(event_.class_area);
  return write_bytes(0, bytes.data(), bytes.size()) ? ST_OK : E_WRITE;
}

StatusCode RunDataFile::sync() {
  if (!file_) {
    last_error_ = EBADF;
    return E_WRITE;
  }
  if (!file_->sync()) {
    last_error_ = file_->error_number();
    return E_WRITE;
  }
  sync_deferred_ = false;
  return ST_OK;
}

void RunDataFile::start_writeback(int slot) {
  if (file_ && slot >= 0 && slot < END_SLOT) file_->start_writeback(entry_record_offset(slot), ENTRY_RECORD_SIZE);
}

StatusCode RunDataFile::sync_deferred() {
  if (!sync_deferred_) return ST_OK;
  sync_deferred_ = false;
  const StatusCode status = sync();
  if (status != ST_OK) deferred_error_ = status;
  return status;
}

int RunDataFile::reopen_run_data() {
  static const std::string kReopen = platform::to_sjis("　データファイルのオープンエラー  ");
  file_.reset();
  guarded_ = nullptr;
  int error = 0;
  file_ = files_.open_read_write(open_name_, error);
  if (!file_) {
    last_error_ = error;
    out_.print(kReopen + decimal(error) + "\n");
    return -3;
  }
  if (open_name_ == settings_.run_data_name) {
    auto guarded = std::make_unique<GuardedRunFile>(std::move(file_), intent_);
    guarded_ = guarded.get();
    file_ = std::move(guarded);
  }
  return 0;
}

void RunDataFile::begin_operation(IntentLabel label) {
  if (guarded_ != nullptr) guarded_->begin_operation(label);
}

StatusCode RunDataFile::end_operation() {
  if (guarded_ == nullptr) return ST_OK;
  if (!guarded_->end_operation()) {
    last_error_ = guarded_->error_number() != 0 ? guarded_->error_number() : intent_.error_number();
    return E_WRITE;
  }
  sync_deferred_ = false;
  return ST_OK;
}

void RunDataFile::prepare_result_write(int slot, int stage) {
  if (guarded_ != nullptr) guarded_->keep_record_before_result(slot, stage);
}

}  // namespace pivex
