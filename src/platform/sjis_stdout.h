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

/// True when the locale (LC_ALL, LC_CTYPE, LANG) names UTF-8.
bool locale_is_utf8();

}  // namespace pivex::platform
