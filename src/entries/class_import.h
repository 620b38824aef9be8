// Import of the class definition file (default CLASS.IN) into the class area
// of a new run data file. Lines:
//   "&KEY=VALUE"  option (only BASE_TIME), before every class line
//   "@..."        preliminary class: name, next class, advance order, time limit
//   "$..."        final class: name, qualifying places, start, interval, next
//                 class, award places, prize places, time limit, first bib
//   "!"           starts a comment; empty lines are ignored
// Every problem is shown and waited for; the import goes on with the next line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/status_codes.h"

namespace pivex {

struct ImportTarget;
struct Event;

/// Longest option key or value kept; longer ones are cut at a character boundary.
inline constexpr std::size_t OPTION_TEXT_LIMIT = 23;

/// Reads the class file named by the settings and writes the class area.
/// ST_OK, or E_WRITE after printing the write error (the class
/// area could not be written).
StatusCode import_classes(const ImportTarget& to);

/// One line each, the leading "&", "@" or "$" already removed.
void import_option_line(const ImportTarget& to, std::string_view text);
void import_prelim_class(const ImportTarget& to, std::string_view text);
void import_final_class(const ImportTarget& to, std::string_view text);

/// True when `name` (upper case) may name a class: not empty, not one of the
/// selector words PRE, FINAL, ALL, and without the pattern bytes "*" and "?".
bool is_valid_class_name(std::string_view name);

/// The next-class field: 0 for an empty field, NEXT_NONE for "*", NEXT_ALL
/// for "$", a final class index (making a placeholder final class when the
/// name is not known yet). `text` is upper-cased in place. When the field
/// cannot be resolved the result is 0 and `error` holds the code to show
/// (E_NOT_FINAL: a preliminary class or a stage keyword; E_TOO_MANY_CLASSES;
/// E_BAD_CLASS: a name that may not name a class); otherwise `error` is 0.
int resolve_next_class(Event& event, std::string& text, StatusCode& error);

/// The base hour option: E_NO_TIME for an empty text, E_BAD_TIME for a value
/// below 0 or above 17; otherwise sets `base_hour` and returns 0.
StatusCode set_base_hour(Event& event, std::string_view text);

/// Splits "key = value" at the first "="; each part starts after blanks,
/// ends at its first blank and is at most 23 bytes.
void split_key_value(std::string_view text, std::string& key, std::string& value);

/// A 16-bit decimal integer as the files write it: leading white space and a
/// sign allowed, reading stops at the first non-digit, 0 when there is none.
/// `value` is the full value read (not wrapped), for range checks.
std::int16_t read_integer(std::string_view text, long* value = nullptr);

}  // namespace pivex
