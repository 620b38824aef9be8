// The raw station log beside the run data file ("<run data name>.station"):
// every record a punching station sent, appended as it arrives and before
// the finish uses it, and a mark for each record once it has been dealt
// with. A crash between a punch and its commit loses nothing: the next start
// finds the records without a mark and plays them again.
//
// LINE FORMAT (ASCII, CR LF, fields separated by one TAB)
//   R  seq  received  station  kind  maker  card-type  card  finish  raw
//        seq       1, 2, ... in the order received, over every run
//        received  the computer's time of day "HH:MM:SS"
//        station   the station's place in the configured list (0, 1, ...)
//        kind      P (a punch sent as it happened) or R (a card read out)
//        maker     S (SPORTident) or E (EMIT); card-type its number
//        finish    "-" without a finish, else seconds since midnight "." the
//                  milliseconds (3 digits), with "h" behind for a time that
//                  lies within a 12-hour half day only
//        raw       the frame's bytes as received, in hexadecimal
//   D  seq  how    the record `seq` was dealt with: how is one word
//                  (RESULT, AGAIN, UNKNOWN, ...)
//
// COST AND DURABILITY
//   `append` writes the record line at once, without a sync, so that a
//   crash of the program keeps it; `mark_done` only keeps the mark. `settle`
//   writes the marks and syncs the file: the finish screen calls it at the
//   quiet moment that syncs the places of the last commit, so the log never
//   delays a commit. A mark is written only after the change it tells of is
//   in the run data file. A record whose mark was lost (a power cut before
//   `settle`) is played again; the finish then sees that its result is in
//   the run data file already and commits nothing twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"
#include "station/station_reading.h"

namespace pivex {

namespace platform {
class Clock;
class File;
class FileSystem;
}  // namespace platform

/// The station log's name for a run data file name.
std::string station_log_name_for(std::string_view run_data_name);

/// A record of the log.
struct LoggedReading {
  std::uint64_t seq = 0;
  std::size_t station = 0;
  station::StationReading reading;  // kind, maker, card type, card, time and raw bytes
};

/// The record line of a reading, and a line read back (false: not a record
/// line, or damaged).
std::string station_log_line(std::uint64_t seq, std::string_view received, std::size_t station,
                             const station::StationReading& reading);
bool parse_station_log_line(std::string_view line, LoggedReading& out);

class StationLog {
 public:
  StationLog(platform::FileSystem& files, const platform::Clock& clock);
  ~StationLog();
  StationLog(const StationLog&) = delete;
  StationLog& operator=(const StationLog&) = delete;

  /// Reads what the log holds (the records without a mark are `unfinished`)
  /// and opens it for appending, creating it when missing: a side file of
  /// the event, never through a link and never one of `others` (the event's
  /// other files, platform/event_files.h). False when it cannot be opened:
  /// the records are then used without a log, and the screen says so once
  /// (`take_failure_notice`).
  bool open(const std::string& name, const std::vector<platform::FileIdentity>& others);

  /// The records of earlier runs without a mark, in the order received.
  const std::vector<LoggedReading>& unfinished() const { return unfinished_; }

  /// Appends the record line (no sync); returns its sequence number.
  std::uint64_t append(std::size_t station, const station::StationReading& reading);
  /// Keeps the mark of `seq` for the next `settle`.
  void mark_done(std::uint64_t seq, std::string_view how);
  /// Writes the marks kept and syncs the file. Nothing when nothing is owed.
  void settle();

  /// True once after the first failure to open or write the log.
  bool take_failure_notice();
  bool has_pending() const { return !marks_.empty() || unsynced_; }

 private:
  void write(const std::string& bytes);

  platform::FileSystem& files_;
  const platform::Clock& clock_;
  std::unique_ptr<platform::File> file_;
  std::uint64_t end_ = 0;
  std::uint64_t next_seq_ = 1;
  std::vector<LoggedReading> unfinished_;
  std::string marks_;
  bool unsynced_ = false;
  bool failed_ = false;
  bool notice_due_ = false;
};

}  // namespace pivex
