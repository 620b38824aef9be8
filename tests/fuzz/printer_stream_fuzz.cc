// Any byte stream: the interpreter ends, counts what it skipped within the
// stream, keeps no more pages than its limit, puts every character on a
// page of the paper's width, and reads the stream fed in pieces as it reads
// it whole.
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

  const std::size_t piece = size > 0 ? 1 + data[0] % 97 : 1;
  std::size_t pieced_pages = 0;
  std::size_t pieced_texts = 0;
  StreamInterpreter reader(paper, [&](PrintedPage&& page) {
    ++pieced_pages;
    pieced_texts += page.texts.size();
  });
  for (std::size_t at = 0; at < size; at += piece) reader.feed(bytes.substr(at, piece));
  reader.finish();
  if (pieced_pages != job.pages.size() || pieced_texts != placed) std::abort();
  if (reader.counts().unknown_bytes != job.unknown_bytes) std::abort();
  if (job.unknown_bytes > 0 && reader.counts().first_unknown != job.first_unknown) std::abort();
  return 0;
}
