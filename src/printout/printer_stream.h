// Reads a printer stream as an ESC/P printer with the Japanese kanji
// commands, or an NEC PR201, would, and says where every character lands.
//
// One interpreter serves both command sets: the sequences they share mean the
// same, and where they differ (ESC K, ESC H, ESC t, ESC q, ESC e, ESC h,
// ESC ( ...) the stream's kanji-mode framing of the PR201 set decides. A
// stream of either set therefore reads as its printer reads it, and so does a
// stream that mixes both (card jobs with the PR201 kanji codes).
//
// The printer starts as after power-on: 10 characters per inch, 1/6-inch
// lines, kanji of 24/180 inch with no spacing, tab stops every eight
// characters, the page length of the paper. Pages begin at a form feed and
// when the paper passes the page length; the last page of a job that ends
// without a form feed is cut where the paper stopped (a ticket torn off).
// Bytes that are neither characters nor known commands are skipped and
// counted; a command cut off by the end of the stream counts as unknown.
// Characters of a line stand on a common base; double-height, quadruple and
// enlarged ones reach up into the lines above.
#pragma once

#include <string_view>

#include "printout/printed_page.h"

namespace pivex::printout {

/// Where the first print line lies below the top edge of a page.
inline constexpr int TOP_OF_FORM = DOTS_PER_INCH / 6;
/// The printable width: 80 columns of 1/10 inch, centred on the paper.
inline constexpr int PRINTABLE_WIDTH = 8 * DOTS_PER_INCH;

/// Interprets one whole print job.
PrintedJob interpret_stream(std::string_view bytes, const Paper& paper);

}  // namespace pivex::printout
