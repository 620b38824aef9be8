// Messages of the interchange tool to the user: written in UTF-8 in the
// source and shown through the same encoding edge as the rest of the system
// (UTF-8 when the locale says so, Shift-JIS otherwise).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace pivex::iof {

/// Writes `utf8` and a line end to `stream` (stdout or stderr) in the
/// terminal's encoding and flushes.
void print_line(std::FILE* stream, std::string_view utf8);

/// Writes `utf8` as it is given (no line end added) in the terminal's
/// encoding, each control character shown as "." (interchange/text_escape.h).
void print_text(std::FILE* stream, std::string_view utf8);

}  // namespace pivex::iof
