// Draws printed pages as PDF: each page at its own size, each character in
// the Japanese font at the place and size the printer gave it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "printout/printed_page.h"

namespace pivex::printout {

/// The font family the pages are printed in (the IPA Gothic font: fixed
/// pitch for its half-width characters, like a printer's own characters).
inline constexpr const char* PRINT_FONT = "IPAGothic";

/// Receives the PDF bytes as they are made; false stops the writing.
using PdfSink = std::function<bool(std::string_view bytes)>;

/// A PDF document written page by page: each page is drawn and let go as
/// it comes, so that a job of any length needs no more memory than a page.
class PdfDocument {
 public:
  explicit PdfDocument(PdfSink sink);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  /// Draws the next page. False once the sink has refused.
  bool add_page(const PrintedPage& page);
  /// Ends the document. Returns false, with the reason in `error`, when
  /// there was no page, the PDF could not be made or the sink refused.
  bool finish(std::string& error);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

/// Writes the pages of `job` as one PDF document. Returns false, with the
/// reason in `error`, when the PDF could not be made or the sink refused.
bool write_pdf(const PrintedJob& job, const PdfSink& sink, std::string& error);

}  // namespace pivex::printout
