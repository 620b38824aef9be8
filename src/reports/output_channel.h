// The output channel of the reports. The operator names the destination:
// `CRT` shows the report on the screen page by page, `LPT` or `PRN` sends it to
// the printer, any other text is a file name. Formatters write through the
// channel and never see which destination it is.
//
// Calling order: output_open, then per class section output_header, any number
// of output_line, output_section_end; finally output_close. Any operation may
// return ST_END: the operator pressed ESC, q or Q; the formatter stops at once
// and passes it up, and the driver still calls output_close.
//
// Texts longer than the buffers of the channel (title 80 bytes, header block
// 256 bytes, report line 256 bytes, each with its terminating NUL) are cut at a
// character boundary.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/context.h"
#include "core/status_codes.h"

namespace pivex {

enum class OutputMode : std::uint16_t { File = 0, Printer = 1, Screen = 2 };

inline constexpr std::size_t TITLE_BUFFER_SIZE = 80;
inline constexpr std::size_t HEADER_BLOCK_SIZE = 256;
inline constexpr std::size_t REPORT_LINE_SIZE = 256;
inline constexpr int SCREEN_FIRST_ROW = 2;   // row 1 holds the title
inline constexpr int SCREEN_PAUSE_ROW = 25;  // row of " Hit any key "

class OutputChannel {
 public:
  /// Uses ctx.console (keyboard, screen, questions) and ctx.printer.
  explicit OutputChannel(Context& ctx);
  ~OutputChannel();
  OutputChannel(const OutputChannel&) = delete;
  OutputChannel& operator=(const OutputChannel&) = delete;

  /// Opens the channel. `destination` CRT, LPT or PRN (any letter case, then
  /// stored in upper case) or a file name, used as typed; an empty
  /// `title` means no title. Returns 0, or E_WRITE when the file cannot be
  /// written (the message has been shown) or the operator refused to
  /// overwrite an existing file (no message).
  StatusCode output_open(std::string& destination, std::string_view title);
  /// A class header of one or more lines separated by '\n'.
  StatusCode output_header(std::string_view text);
  /// One report line. 0 or ST_END.
  StatusCode output_line(std::string_view text);
  /// Ends the section of one class. 0 or ST_END.
  StatusCode output_section_end();
  /// Closes the channel; an empty `trailer` means none. 0 or ST_END; E_WRITE
  /// (shown) when a report file could not be completely written.
  StatusCode output_close(std::string_view trailer);
  /// The screen pause on row 25 with an optional text. 0 or ST_END.
  StatusCode output_pause(std::string_view text);

  OutputMode mode() const { return mode_; }
  /// Screen mode: row of the next line and first data row of the page.
  int current_row() const { return current_row_; }
  int first_data_row() const { return first_data_row_; }

 private:
  class ReportFile;
  bool stop_key_pressed();
  void write_printer_line(std::string_view text);

  Context& ctx_;
  OutputMode mode_ = OutputMode::File;
  std::unique_ptr<ReportFile> file_;
  std::string title_;
  std::string header_block_;
  int first_data_row_ = SCREEN_FIRST_ROW;
  int current_row_ = SCREEN_FIRST_ROW;
};

}  // namespace pivex
