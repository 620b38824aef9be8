// The encoding edge of the plain start-up lines (banner, usage text, the
// argument error): Shift-JIS text is written to standard output converted to
// UTF-8 when the locale's character set is UTF-8, and raw otherwise.
// Command-line text arrives in the same encoding and is turned into
// Shift-JIS on the way in.
#pragma once

#include <string>
#include <string_view>

namespace pivex {

/// How the terminal and the command line encode text.
enum class TerminalEncoding { ShiftJis, Utf8 };

/// The encoding the locale names: UTF-8 when the first of LC_ALL, LC_CTYPE
/// and LANG that is set names UTF-8 (installed or not: the terminal shows
/// UTF-8 either way), Shift-JIS otherwise.
TerminalEncoding locale_encoding();

/// A Shift-JIS text as the terminal shows it.
std::string to_terminal(std::string_view sjis, TerminalEncoding encoding);

/// A command-line text in the terminal's encoding as Shift-JIS.
std::string from_terminal(std::string_view text, TerminalEncoding encoding);

/// Writes `sjis` to standard output through the edge and flushes.
void print_terminal(std::string_view sjis, TerminalEncoding encoding);

}  // namespace pivex
