// Import of the entry file (default ENTRY.IN) into a new run data file: one
// participant per line, eight fields separated by ","
//   number, name, reading, preliminary class, start, age, club, prefecture
// with an optional leading "#". "!" starts a comment.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/status_codes.h"

namespace pivex {

struct ImportTarget;

/// Text budgets of `copy_text_field` for the record fields.
inline constexpr std::size_t NAME_BUDGET = 16;
inline constexpr std::size_t READING_BUDGET = 24;
inline constexpr std::size_t CLUB_BUDGET = 24;
inline constexpr std::size_t PREFECTURE_BUDGET = 16;

/// Reads the entry file named by the settings, writes every record, then the
/// class area. ST_OK, or E_WRITE after printing the write error
/// (a record or the class area could not be written: the new file is not
/// complete and is not used).
StatusCode import_entries(const ImportTarget& to);

/// One entry line, a leading "#" already removed. 0, or E_WRITE when its
/// record could not be written (shown; the import then ends without a file).
StatusCode import_entry_line(const ImportTarget& to, std::string_view text);

/// Copies a Shift-JIS text into a record field of `budget` + 2 bytes: two
/// ASCII spaces become one full-width space, tabs and control bytes are
/// dropped, a double-byte character is never split and a lone lead byte at
/// the end of the text is dropped; at most `budget` + 1 text bytes and a NUL.
/// The rest of `dest` is filled with NUL.
void copy_text_field(char* dest, std::size_t dest_size, std::string_view source, std::size_t budget);

}  // namespace pivex
