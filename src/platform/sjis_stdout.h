// Line output of Shift-JIS text to standard output before (or without) the
// full-screen console: banner, usage text, the listing of the first import.
// The text is converted to UTF-8 when the locale says UTF-8 and written raw
// otherwise, exactly as the terminal does for screens.
#pragma once

#include <string_view>

namespace pivex::platform {

/// Writes `sjis` to standard output through the encoding edge and flushes.
/// A text is converted as a whole: pass whole characters.
void print_sjis(std::string_view sjis);

/// True when the terminal takes UTF-8: the character set of the program's
/// locale, or, before a locale is set, LC_ALL, LC_CTYPE or LANG.
bool locale_is_utf8();

}  // namespace pivex::platform
