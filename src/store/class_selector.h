// Class selectors: wherever an operator or an input file names a class, the
// text is an exact class name, a wildcard pattern ("*" any run of bytes, "?"
// one byte), or a stage keyword: PRE (every preliminary class), FINAL (every
// final class), ALL (every class). A stage filter limits the classes seen.
//
// Class names are kept in upper case. Names and selectors are converted by
// the one upper-casing of the system alone (`platform::to_upper_ascii`: ASCII
// letters only, every Shift-JIS double-byte character intact), so they
// always agree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/event.h"

namespace pivex {

// Stage filters and selector results; all are 0xF0 or above, so no class
// index (1..38) is ever mistaken for one.
inline constexpr std::uint8_t SEL_ANY = 0xFF;    // filter: classes of both stages
inline constexpr std::uint8_t SEL_PRE = 0xFD;    // filter: preliminary; result: the word PRE
inline constexpr std::uint8_t SEL_FINAL = 0xFC;  // filter: final; result: the word FINAL
inline constexpr std::uint8_t SEL_ERROR = 0xFE;  // result: empty, excluded keyword or excluded exact name

/// The first class the selector `text` names under `filter`: a class index,
/// SEL_PRE / SEL_FINAL for a stage keyword, 0 when nothing is selected,
/// SEL_ERROR for an empty text, a keyword the filter excludes, or the exact
/// name of a class of the excluded stage. `text` is upper-cased in place and
/// ALL is replaced by "*".
std::uint8_t lookup_class(const ClassArea& area, std::string& text, std::uint8_t filter);

/// The next class after `index` that `pattern` selects under `filter`, 0
/// when there is none, SEL_ERROR as above. Call with 0, then with each result,
/// until 0. Free records (name beginning 0xFF) are examined like the others;
/// callers that must not see them skip them. ALL in `pattern` becomes "*".
std::uint8_t next_matching_class(const ClassArea& area, int index, std::string& pattern,
                                 std::uint8_t filter);

/// True when `pattern` matches the whole of `name`, byte by byte. A pattern
/// beginning with "*" never matches an empty name.
bool match_pattern(std::string_view pattern, std::string_view name);

}  // namespace pivex
