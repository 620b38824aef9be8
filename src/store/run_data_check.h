// What a run data file can never hold. A file received from elsewhere, or
// damaged on the disk, is checked as it is loaded: a header or class record
// that no program version writes refuses the whole file (loading it would
// put every result in the wrong place); an impossible entry record is left
// out of the event with a message naming it, so that it never appears as a
// phantom entry. What is checked:
//   header         base hour 0..23
//   class records  next class 0 (none given), 1..38, 0xFA or 0xFB
//   entry records  the reserved byte 69 is 0 (every writer puts 0 there);
//                  each stage's class index 0 (none), 1..38, or the deleted
//                  and free marks 0xFE / 0xFF
// A record cut short at the end of the file is not a record either; the
// loader leaves it out (it never reads one), with a message.
#pragma once

#include <string>

#include "store/event.h"
#include "store/run_data_format.h"

namespace pivex {

/// Empty when the class area can be loaded; otherwise a Shift-JIS text that
/// names the record and the field.
std::string class_area_problem(const ClassArea& area);

/// Empty when the record's bytes can be an entry; otherwise a Shift-JIS
/// text that names the field. Deleted records and the end mark are always
/// possible.
std::string entry_record_problem(const EntryRecordBytes& bytes);

/// The message line for record `slot` left out because of `problem`.
std::string ignored_record_line(int slot, const std::string& problem);

/// The message line for `bytes` bytes at the end of the file after the last
/// whole record (at slot `slot`).
std::string cut_record_line(int slot, long long bytes);

}  // namespace pivex
