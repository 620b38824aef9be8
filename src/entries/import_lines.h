// Splitting an import file into the lines the importers see.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pivex {

/// Longest line read at once; a longer line goes on as a line of its own.
inline constexpr std::size_t IMPORT_LINE_LIMIT = 254;

/// The lines of `contents`, each at most 254 bytes with its line end. The
/// last line is kept also when the file does not end with a line end, so a
/// file saved without a final line end loses no entry.
std::vector<std::string_view> split_import_lines(std::string_view contents);

/// A line as the importers work on it: up to its first NUL byte, and cut at
/// its first "!", line feed or carriage return.
std::string import_line_text(std::string_view line);

}  // namespace pivex
