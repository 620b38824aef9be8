// The command line: options that name the files, set the title line, choose
// the machine type and printer command set and make the start-up listing
// quiet. Parsed once into Settings before the run data file is opened.
//
//   -H            usage text only
//   -S            quiet start-up listing          -L  flash tickets with times
//   -N / -V       PC-98 / AT compatible (DOS/V)
//   -P<type>      ESCP, PR201, either + A4, or a value beginning with "-"
//   -C<name> -E<name> -R<name>   class, entry and run data file (47 bytes)
//   -T<title>     title line (93 bytes, Shift-JIS)
//   -K<keyword>   run data keyword (first 9 bytes kept)
//
// A letter may be lower case. A value follows its letter directly or is the
// next argument; an argument that is exactly "-" is never taken as a value.
#pragma once

#include <string>
#include <string_view>

#include "core/settings.h"
#include "core/status_codes.h"
#include "core/terminal_text.h"

namespace pivex {

/// Reads the arguments after the program name (argv[1] .. argv[argc-1]) into
/// `settings`. Returns 0 when all were accepted, ST_HELP for -H (arguments
/// after it are not examined), E_ARGUMENT at the first wrong argument
/// (unknown letter, a letter without value followed by more text, a missing
/// value, a value too long for its setting, a printer type not known).
/// The -T text is converted from `encoding` to Shift-JIS.
StatusCode parse_options(int argc, const char* const* argv, Settings& settings,
                         TerminalEncoding encoding);

/// The usage text (Shift-JIS); `program_name` is argument 0 as typed, in
/// Shift-JIS.
std::string usage_text(std::string_view program_name);

/// Prints the usage text for `argv0` (in `encoding`) through the terminal edge.
void print_usage(const char* argv0, TerminalEncoding encoding);

/// The banner line and the blank line after it (Shift-JIS).
std::string banner_text();

/// "Pivex <version>", for the journal.
std::string version_text();

/// The command line after the program name, as typed (Shift-JIS), each
/// argument separated by a space; for the journal.
std::string options_text(int argc, char** argv, TerminalEncoding encoding);

/// The line printed before the usage text after an argument error.
std::string argument_error_text();

}  // namespace pivex
