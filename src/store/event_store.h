// Operations on the event in memory (the entry table and the class area):
// the reset at program start and the lookups by entry number and for a free
// class record. All lookups are linear scans; at 1198 entries and 38 classes
// no index is needed.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/status_codes.h"
#include "store/event.h"

namespace pivex {

class RunDataFile;

/// The keyword every run data file is created with ("PIVEX103"); option -K
/// only changes the keyword expected when an existing file is loaded.
inline constexpr std::string_view BUILT_IN_KEYWORD = "PIVEX103";
inline constexpr std::uint16_t DEFAULT_BASE_HOUR = 8;

/// Resets the store: counters 0, no entries, the list head and the 40 tail
/// sentinels set up, the header holding the built-in keyword and base hour 8.
/// Class records 1..39 and slots 1..1199 are not touched (a fresh Event holds
/// zeros there).
void clear_event_data(Event& event);

/// Looks `number` up among the slots in use and reads its record into
/// `current_record`. 0 without reading for numbers 0 and 0xFFFF; ST_FOUND
/// when read; E_NO_SUCH_CODE when not found or the read fails.
StatusCode find_entry(Event& event, RunDataFile& file, std::uint16_t number);

/// As `find_entry` for a number in use (ST_FOUND or E_NO_SUCH_CODE). For a
/// new number: takes the first deleted slot, else the end slot (moving the
/// end mark one on), sets `current_record` to zero bytes with that
/// `slot_index` and `entry_number`, and returns ST_NEW; the slot itself is
/// filled when the record is written. E_BAD_ENTRY_NUMBER for 0 (and for
/// 0xFFFF, the deleted-entry mark); E_TOO_MANY_ENTRIES when all 1198 slots
/// are used.
StatusCode find_or_add_entry(Event& event, RunDataFile& file, std::uint16_t number);

/// ST_CLASS_NEW with `index` = the first free class record (1..38): a record
/// whose name begins with 0xFF, or the end of the table (whose following
/// record then becomes the new end). E_TOO_MANY_CLASSES when none is left.
/// The record found is not cleared.
StatusCode find_free_class(Event& event, int& index);

/// Whether a stage counts at all (as a starter, still out or absent, and in
/// its class's `starter_count`): its class is a real class 1..38 and its
/// start a real time. A final stage with class 0 is not in the final.
constexpr bool stage_counts(std::uint8_t class_index, TimeValue start) {
  return is_class_index(class_index) && !is_mark(start);
}

/// Whether a stage with `status` is still out (none of STATUS_ANY_RESULT).
constexpr bool still_out(std::uint8_t status) { return (status & STATUS_ANY_RESULT) == 0; }

/// The slot index of the entry `number` among the slots in use, or 0.
int find_slot(const Event& event, std::uint16_t number);

/// The text of a class name (up to its NUL, at most 9 bytes).
std::string_view class_name(const ClassRecord& record);

/// Stores `name` (upper-cased by the caller) as the class name: its first
/// 9 bytes, cut at a character boundary, NUL-filled.
void set_class_name(ClassRecord& record, std::string_view name);

/// The text of a NUL-terminated record field.
template <std::size_t N>
std::string_view field_text(const std::array<char, N>& field) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return {field.data(), n};
}

}  // namespace pivex
