// The results of every class as the participant result list shows them,
// read from an image of the run data file for the live result pages.
//
// The image is loaded into a run data file held in memory and every class is
// ranked there by the program's own ranking, so places, the "?" of a place
// that can still change, the 参 of a reference result, the status texts and
// the order are those the participant result list prints for the same data.
// The real file is only read, never written or locked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/status_codes.h"
#include "timeutil/time_value.h"

namespace pivex::live {

/// One entry of a class, its texts in UTF-8 and without padding.
struct LiveRow {
  std::uint16_t entry_number = 0;
  unsigned bib = 0;       // final with bibs: the bib of the start order; else 0
  std::string place;      // "1", "?2", "参" or empty
  std::string name;
  std::string club;
  std::string result;     // "0:40:00", "規定外", "Ｐ 3", "棄権", "欠席", "失格"
  std::string start;      // clock time of the start, "12:02:00"
  std::string behind;     // placed results: time behind the class's first, "+0:00", "+3:05", "+1:02:09"
  std::string penalty_time;  // a penalty with its finish keyed: the time it took, "0:52:00"
  int start_second = -1;     // the start as a second of the day (0..86399); -1: none
  int finish_second = -1;    // the finish as a second of the day; -1: no finish time
  TimeValue finish = MARK_NONE;  // the finish as stored: orders the latest results
};

struct LiveClass {
  int index = 0;          // 1..38, the class-table position
  std::string name;       // UTF-8
  bool is_final = false;
  bool has_bibs = false;
  bool complete = false;  // nobody still out ([全員確定] of the lists)
  std::string time_limit; // "1:30"
  int time_limit_seconds = 0;
  std::vector<LiveRow> ranked;     // entries with a result, in the list's order
  std::vector<LiveRow> still_out;  // in start order, each with its start time
};

struct LiveEvent {
  std::string latest_finish;       // clock time of the latest finish, "13:06:00"; empty before the first
  std::vector<LiveClass> classes;  // class-table order, free records skipped
};

/// Reads an image of the run data file. E_BAD_CLASS_DATA when it is shorter
/// than the class area, E_BAD_DATA_FILE when its keyword is not `keyword`.
/// A last record cut short (the file being written) is left out.
StatusCode read_live_results(std::string_view image, std::string_view keyword, LiveEvent& out);

}  // namespace pivex::live
