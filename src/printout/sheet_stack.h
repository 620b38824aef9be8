// Pages put on cut sheets of one size, upright: a page shorter than the
// sheet (a ticket strip, a card of a card form) is placed below the pages
// already on the sheet while it fits whole, else it begins the next sheet.
// Every sheet that leaves has the sheet's size, so that a print queue
// prints it as it is, neither turned nor centred.
#pragma once

#include "printout/printed_page.h"
#include "printout/printer_stream.h"

namespace pivex::printout {

/// A4, the sheet of `pivex-print --paper a4`.
inline constexpr int A4_WIDTH = dots_from_mm(210);
inline constexpr int A4_LENGTH = dots_from_mm(297);

class SheetStack {
 public:
  /// Sheets of `width` x `length` go to `sink`.
  SheetStack(int width, int length, PageSink sink);

  /// The next page; no longer than the sheet (longer ones are cut to it).
  void add(PrintedPage&& page);
  /// The last sheet leaves.
  void finish();

 private:
  void send();

  int width_;
  int length_;
  PageSink sink_;
  PrintedPage sheet_;
  int used_ = 0;  // height of the pages on the sheet
};

}  // namespace pivex::printout
