// Any byte stream: the interpreter ends, counts what it skipped within the
// stream, keeps no more pages than its limit, and puts every character on a
// page of the paper's width.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "printout/printer_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pivex::printout;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Paper paper;
  const PrintedJob job = interpret_stream(bytes, paper);
  if (job.unknown_bytes > size) std::abort();
  if (job.unknown_bytes > 0 && job.first_unknown >= size) std::abort();
  if (job.pages.size() > MAX_PAGES) std::abort();
  std::size_t placed = 0;
  for (const PrintedPage& page : job.pages) {
    if (page.width != paper.width || page.height <= 0) std::abort();
    for (const PlacedText& t : page.texts) {
      if (t.text.empty() || t.body_width <= 0 || t.body_height <= 0 || t.advance < 0) std::abort();
      ++placed;
    }
  }
  if (placed > size) std::abort();  // no byte prints twice
  return 0;
}
