// Reading the journal back for a person at a terminal: the lines in UTF-8,
// filtered by entry number or by time of day. A damaged line (a power cut
// in the middle of a write, or foreign bytes) is skipped and counted, never
// taken for a fact.
#pragma once

#include <string>
#include <string_view>

namespace pivex {

struct JournalFilter {
  int entry_number = 0;   // 0: every line
  int since_minute = -1;  // minutes after midnight; -1: every line
};

struct JournalReading {
  std::string text;       // UTF-8, one line per fact, LF line ends
  int shown = 0;
  int damaged = 0;        // lines skipped as damaged
};

/// "HH:MM" (0..23, 0..59) into minutes after midnight. False when malformed.
bool parse_since(std::string_view text, int& minute);

/// The lines of a journal's bytes that pass `filter`. Fields are shown
/// separated by two spaces; control bytes inside a field show as ".".
JournalReading read_journal(std::string_view bytes, const JournalFilter& filter);

}  // namespace pivex
