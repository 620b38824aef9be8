#include "journal/journal.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/event_files.h"
#include "platform/file_io.h"
#include "platform/sjis_text.h"

namespace pivex {

namespace {

// A field never breaks the line it is in: TAB, CR and LF become spaces.
void append_field(std::string& line, std::string_view text) {
  line += '\t';
  for (const char c : text) line += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
}

const std::string& stage_text(int stage) {
  static const std::string kPre = platform::to_sjis("予選");
  static const std::string kFinal = platform::to_sjis("決勝");
  static const std::string kNone;
  if (stage == 0) return kPre;
  if (stage == 1) return kFinal;
  return kNone;
}

}  // namespace

const std::string& journal_failure_text() {
  static const std::string kText = platform::to_sjis("記録ファイルに書けません");
  return kText;
}

std::string journal_name_for(std::string_view run_data_name) {
  return platform::EventFiles(std::string(run_data_name)).name(platform::EventFile::journal);
}

Journal::Journal(platform::FileSystem& files, const platform::Clock& clock)
    : files_(files), clock_(clock) {}

Journal::~Journal() = default;

bool Journal::open(const std::string& name, const platform::File* guarded) {
  int error = 0;
  file_ = files_.open_append(name, error);
  if (file_ && guarded != nullptr && file_->is_same_file(*guarded)) file_.reset();
  const long long size = file_ ? files_.file_size(name) : -1;
  end_ = size > 0 ? static_cast<std::uint64_t>(size) : 0;
  // A line a cut stopped half way (the journal of a run that ended so) is
  // ended before the first new line, so that it never takes the new one in.
  std::uint8_t last = '\n';
  if (file_ && end_ > 0 && file_->read_at(end_ - 1, &last, 1) == 1 && last != '\n') torn_ = true;
  return file_ != nullptr;
}

std::string Journal::stamp() const {
  const platform::CalendarDate d = clock_.today();
  const platform::TimeOfDay t = clock_.now();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year % 10000, d.month % 100,
                d.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

std::string Journal::line_of(std::string_view action, const JournalFacts& facts) const {
  std::string line = stamp();
  append_field(line, action);
  append_field(line, facts.entry_number > 0 ? std::to_string(facts.entry_number) : std::string());
  append_field(line, facts.class_name);
  append_field(line, stage_text(facts.stage));
  append_field(line, facts.name);
  append_field(line, facts.detail);
  line += "\r\n";
  return line;
}

void Journal::record(std::string_view action, const JournalFacts& facts) {
  pending_.push_back(line_of(action, facts));
}

void Journal::fail(std::size_t lines) {
  lost_ += lines;
  if (!notified_) {
    notified_ = true;
    notice_due_ = true;
  }
}

void Journal::write_pending() {
  if (pending_.empty()) return;
  // A line cut short by an earlier failed write is ended first, so that it
  // stays one damaged line and takes nothing of the next.
  std::string bytes = torn_ ? "\r\n" : "";
  if (lost_ > 0) {
    JournalFacts lost;
    lost.detail = std::to_string(lost_);
    bytes += line_of("LOST", lost);
  }
  for (const std::string& line : pending_) bytes += line;
  const std::size_t lines = pending_.size();
  pending_.clear();
  if (!file_) {
    fail(lines);
    return;
  }
  // The file is open for appending: every write lands at its end.
  const long put = file_->write_at(end_, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (put > 0) end_ += static_cast<std::uint64_t>(put);
  if (put != static_cast<long>(bytes.size())) {
    torn_ = put > 0 || torn_;
    fail(lines);
    return;
  }
  torn_ = false;
  lost_ = 0;
  unsynced_ = true;
}

void Journal::settle() {
  write_pending();
  if (!file_ || !unsynced_) return;
  unsynced_ = false;
  if (!file_->sync()) fail(0);
}

}  // namespace pivex
