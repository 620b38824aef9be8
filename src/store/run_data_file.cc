#include "store/run_data_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/settings.h"
#include "platform/file_io.h"
#include "platform/sjis_text.h"
#include "platform/visible_text.h"
#include "store/event_store.h"
#include "store/run_data_format.h"
#include "store/stage_counters.h"
#include "store/startup_output.h"

namespace pivex {

namespace {

std::string decimal(long v) { return std::to_string(v); }

}  // namespace

RunDataFile::RunDataFile(Event& event, const Settings& settings, platform::FileSystem& files,
                         StartupOutput& out)
    : event_(event), settings_(settings), files_(files), out_(out), intent_(files), locks_(files) {}

RunDataFile::~RunDataFile() {
  // Places a commit left to be synced at the next wait reach the disk even
  // when the program ends first.
  sync_deferred();
}

std::string RunDataFile::last_error_text() const { return platform::visible_text(files_.error_text(last_error_)); }

long long RunDataFile::open_file_size() const { return file_ ? file_->size() : -1; }

bool RunDataFile::create_file(const std::string& name, int& error) {
  image_.clear();
  // The new file is a side file until it takes the run data file's name:
  // never made through a link planted at its name.
  file_ = files_.open_side_file(name, platform::SideOpen::create_empty,
                                event_files().others(files_, platform::EventFile::new_file), error);
  if (!file_) return false;
  open_name_ = name;
  return true;
}

bool RunDataFile::open_file(const std::string& name, int& error) {
  image_.clear();
  file_ = files_.open_read_write(name, error);
  if (!file_) return false;
  open_name_ = name;
  return true;
}

void RunDataFile::close_file() { file_.reset(); }

long RunDataFile::load_image() {
  if (!file_) {
    image_.load_failed();
    return -1;
  }
  return image_.load(*file_, last_error_);
}

StatusCode RunDataFile::read_entry_record(int slot) {
  if (!file_ || slot < 0 || slot >= END_SLOT) return E_NO_SUCH_CODE;
  EntryRecordBytes bytes{};
  const long got = file_->read_at(entry_record_offset(slot), bytes.data(), bytes.size());
  if (got != ENTRY_RECORD_SIZE) {
    if (got < 0) last_error_ = file_->error_number();
    return E_NO_SUCH_CODE;
  }
  image_.keep(slot, bytes.data());
  decode_entry_record(bytes, event_.current_record);
  // The record belongs where it was read, whatever its own field says, so a
  // damaged field can never send the next write onto another entry.
  event_.current_record.slot_index = static_cast<std::uint16_t>(slot);
  return ST_FOUND;
}

StatusCode RunDataFile::read_kept_entry_record(int slot) {
  if (!file_ || slot < 0 || slot >= END_SLOT) return E_NO_SUCH_CODE;
  EntryRecordBytes bytes{};
  if (!image_.record_bytes(slot, bytes)) return read_entry_record(slot);
  decode_entry_record(bytes, event_.current_record);
  event_.current_record.slot_index = static_cast<std::uint16_t>(slot);
  return ST_FOUND;
}

long RunDataFile::put(std::uint32_t offset, const std::uint8_t* data, std::size_t n) {
  // Whatever the outcome, some of the bytes may be in the file unsynced.
  syncs_.wrote();
  const long written = file_->write_at(offset, data, n);
  if (written != static_cast<long>(n) && intent_.in_operation()) operation_failed_ = true;
  return written;
}

StatusCode RunDataFile::write_record_for_commit() {
  const EntryRecord& r = event_.current_record;
  const int i = r.slot_index;
  if (i >= END_SLOT) return E_WRITE;
  if (!file_) {
    last_error_ = EBADF;
    return E_WRITE;
  }
  const EntryRecordBytes bytes = encode_entry_record(r);
  if (!syncs_.has_unsynced()) {
    // Nothing else waits for the disk: it starts on the record now, and the
    // flush to come has this record to sync and nothing more.
    if (write_bytes(i, bytes.data()) != ENTRY_RECORD_SIZE) return E_WRITE;
    file_->start_writeback(entry_record_offset(i), ENTRY_RECORD_SIZE);
    syncs_.set_record_flush(SyncLedger::RecordFlush::Owed);
  } else {
    // Earlier writes wait for a sync of their own: the record is written and
    // synced alone, so that their pages are not forced out with it.
    syncs_.wrote();
    bool synced = false;
    const long written = file_->write_synced_at(entry_record_offset(i), bytes.data(), ENTRY_RECORD_SIZE, synced);
    if (written != ENTRY_RECORD_SIZE) {
      last_error_ = file_->error_number();
      put_back_torn_record(i, written);
      return E_WRITE;
    }
    if (!synced) last_error_ = file_->error_number();
    syncs_.set_record_flush(synced ? SyncLedger::RecordFlush::Done : SyncLedger::RecordFlush::Failed);
  }
  image_.keep(i, bytes.data());
  fill_slot_from(r);
  return ST_OK;
}

StatusCode RunDataFile::finish_record_flush() {
  switch (syncs_.take_record_flush()) {
    case SyncLedger::RecordFlush::Owed:
      return sync();
    case SyncLedger::RecordFlush::Failed:
      return E_WRITE;
    default:
      return ST_OK;
  }
}

// A record write cut short (a full disk, the file-size limit) leaves the first
// `torn` bytes of the new record in the file. The old record, kept in memory,
// goes back over them (it meets the same limit no earlier) and is synced, so
// the file holds the record as it was. Without a kept copy, or when that
// fails too, the record is no longer known.
void RunDataFile::put_back_torn_record(int slot, long torn) {
  if (torn <= 0) return;  // nothing of the new record reached the file
  if (image_.is_kept(slot) && file_) {
    const long back = put(entry_record_offset(slot), image_.record(slot), ENTRY_RECORD_SIZE);
    if (back >= torn && file_->sync()) {
      syncs_.put_back_synced();
      return;
    }
  }
  // A new record torn at the end of the file: the file is cut back to where
  // it ended, so that no part of a record is left behind it.
  if (file_ && file_->size() == static_cast<long long>(entry_record_offset(slot)) + torn &&
      file_->truncate(entry_record_offset(slot))) {
    file_->sync();
  }
  // After a failed write the record's bytes in the file are not known.
  image_.forget(slot);
}

long RunDataFile::write_bytes(int slot, const std::uint8_t* data) {
  if (!file_) {
    last_error_ = EBADF;
    return -1;
  }
  const long written = put(entry_record_offset(slot), data, ENTRY_RECORD_SIZE);
  if (written != ENTRY_RECORD_SIZE) {
    last_error_ = file_->error_number();
    put_back_torn_record(slot, written);
  }
  return written;
}

StatusCode RunDataFile::write_entry_record() {
  const EntryRecord& r = event_.current_record;
  const int i = r.slot_index;
  if (i >= END_SLOT) return E_WRITE;
  const EntryRecordBytes bytes = encode_entry_record(r);
  if (write_bytes(i, bytes.data()) != ENTRY_RECORD_SIZE) return E_WRITE;
  image_.keep(i, bytes.data());
  fill_slot_from(r);
  return ST_OK;
}

StatusCode RunDataFile::write_record_bytes(int slot, const EntryRecordBytes& bytes) {
  if (slot < 0 || slot >= END_SLOT) return E_WRITE;
  if (write_bytes(slot, bytes.data()) != ENTRY_RECORD_SIZE) return E_WRITE;
  image_.keep(slot, bytes.data());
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

bool RunDataFile::keep_entry_record(int slot) {
  if (!file_ || slot < 0 || slot >= END_SLOT) return false;
  if (image_.is_kept(slot)) return true;
  EntryRecordBytes bytes{};
  const long got = file_->read_at(entry_record_offset(slot), bytes.data(), bytes.size());
  if (got != ENTRY_RECORD_SIZE) {
    if (got < 0) last_error_ = file_->error_number();
    return false;
  }
  image_.keep(slot, bytes.data());
  return true;
}

StatusCode RunDataFile::write_place_patches(std::span<const PlacePatch> patches, std::size_t& stored) {
  stored = 0;
  std::vector<StagePlace> old(patches.size());
  while (stored < patches.size()) {
    const int first = patches[stored].slot_index;
    if (first >= END_SLOT || patches[stored].stage >= STAGES ||
        !image_.is_kept(first)) {
      return E_WRITE;
    }
    std::size_t end = stored + 1;
    int last = first;
    while (end < patches.size()) {
      const int next = patches[end].slot_index;
      if (next < last || patches[end].stage >= STAGES) break;
      if (next != last && (!image_.is_kept(next) || !image_.joins_stretch(last, next))) break;
      last = next;
      ++end;
    }
    // The kept records become the new ones, then go into the file as they
    // lie in memory.
    for (std::size_t j = stored; j < end; ++j) {
      const PlacePatch& p = patches[j];
      old[j] = read_stage_place(image_.record(p.slot_index), p.stage);
      write_stage_place(image_.record(p.slot_index), p.stage, StagePlace{p.status, p.place});
    }
    const std::size_t length = static_cast<std::size_t>(last - first + 1) * ENTRY_RECORD_SIZE;
    long written = -1;
    if (!file_) {
      last_error_ = EBADF;
    } else {
      written = put(entry_record_offset(first), image_.record(first), length);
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
      write_stage_place(image_.record(patches[j].slot_index), patches[j].stage, old[j]);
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
      if (next <= last || !image_.joins_stretch(last, next)) break;
      last = next;
      ++end;
    }
    const std::uint8_t* from = image_.record(first);
    const std::size_t length = static_cast<std::size_t>(last - first + 1) * ENTRY_RECORD_SIZE;
    stretch.assign(from, from + length);
    for (std::size_t j = stored; j < end; ++j) {
      const EntryRecordBytes bytes = encode_entry_record(records[j]);
      std::copy(bytes.begin(), bytes.end(),
                stretch.begin() + static_cast<long>(records[j].slot_index - first) * ENTRY_RECORD_SIZE);
    }
    long written = -1;
    if (!file_) {
      last_error_ = EBADF;
    } else {
      written = put(entry_record_offset(first), stretch.data(), length);
      if (written != static_cast<long>(length)) last_error_ = file_->error_number();
    }
    for (; stored < end; ++stored) {
      const EntryRecord& r = records[stored];
      const int at = r.slot_index - first;
      if (written < static_cast<long>(at + 1) * ENTRY_RECORD_SIZE) {
        put_back_torn_record(r.slot_index, written - static_cast<long>(at) * ENTRY_RECORD_SIZE);
        return E_WRITE;
      }
      image_.keep(r.slot_index, stretch.data() + static_cast<std::size_t>(at) * ENTRY_RECORD_SIZE);
      fill_slot_from(r);
    }
  }
  return ST_OK;
}

StatusCode RunDataFile::write_class_area(long* written) {
  const ClassAreaBytes bytes = encode_class_area(event_.class_area);
  long count = -1;
  if (!file_) {
    last_error_ = EBADF;
  } else {
    count = put(0, bytes.data(), bytes.size());
    if (count != CLASS_AREA_SIZE) last_error_ = file_->error_number();
  }
  if (written != nullptr) *written = count;
  if (count != CLASS_AREA_SIZE) return E_WRITE;
  image_.set_class_area(bytes);
  return ST_OK;
}

StatusCode RunDataFile::sync() {
  if (!file_) {
    last_error_ = EBADF;
    return E_WRITE;
  }
  if (!file_->sync()) {
    last_error_ = file_->error_number();
    if (intent_.in_operation()) operation_failed_ = true;
    return E_WRITE;
  }
  syncs_.synced();
  return ST_OK;
}

StatusCode RunDataFile::sync_deferred() {
  if (!syncs_.has_deferred_sync()) return ST_OK;
  // A failure leaves it owed: the next call tries again.
  const StatusCode status = sync();
  syncs_.idle_sync_done(status);
  return status;
}

StatusCode RunDataFile::reopen_run_data() {
  static const std::string kReopen = platform::to_sjis("　データファイルのオープンエラー  ");
  // What is still to be synced reaches the disk before the outputs read it.
  sync_deferred();
  file_.reset();
  intent_.unguard();
  int error = 0;
  file_ = files_.open_read_write(open_name_, error);
  if (!file_) {
    last_error_ = error;
    out_.print(kReopen + decimal(error) + "\n");
    return E_FATAL;
  }
  if (open_name_ == settings_.run_data_name) file_ = intent_.guard(std::move(file_));
  return ST_OK;
}

StatusCode RunDataFile::repair_after_cut(bool& repaired) {
  repaired = false;
  if (!file_) return E_FATAL;
  return intent_.repair_after_cut(*file_, settings_.run_data_name, out_, repaired);
}

StatusCode RunDataFile::start_intent() { return intent_.start(settings_.run_data_name, out_); }

void RunDataFile::begin_operation(IntentLabel label) {
  operation_failed_ = false;
  before_operation_.reset();
  if (!intent_.guarded()) return;
  before_operation_ = std::make_unique<Event>(event_);
  size_before_operation_ = open_file_size();
  intent_.begin_operation(label);
}

StatusCode RunDataFile::end_operation() {
  if (!intent_.guarded()) return ST_OK;
  const std::unique_ptr<Event> before = std::move(before_operation_);
  if (operation_failed_ || !intent_.end_operation(last_error_)) {
    operation_failed_ = false;
    // Not whole: the file and memory go back to before the operation.
    int error = 0;
    // A size not known cuts nothing off.
    const std::uint64_t end_before =
        size_before_operation_ >= 0 ? static_cast<std::uint64_t>(size_before_operation_) : UINT64_MAX;
    if (intent_.undo_operation(end_before, error)) {
      syncs_.operation_synced();
      syncs_.synced();
    } else if (last_error_ == 0) {
      last_error_ = error;
    }
    if (before) event_ = *before;
    if (file_) image_.load(*file_, error);
    return E_WRITE;
  }
  syncs_.operation_synced();
  return ST_OK;
}

}  // namespace pivex
