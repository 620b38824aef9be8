// The three destinations of the output channel.
//
// Screen: row 1 holds the title, the rows below it the header block of the
// current class section, the data rows run down to row 24, and row 25 holds
// the pause prompt. A page is drawn when its first line arrives, so a header
// given just before a section end still shows on a page of its own.
// Printer: every line goes through the printer layer (kanji framing) and ends
// with CR LF; a class section ends with CR LF LF LF; the report with a form
// feed. File: Shift-JIS lines ending with CR LF, an empty line after each
// class section.
#include "reports/output_channel.h"

#include "core/settings.h"
#include "console/console.h"
#include "core/key_codes.h"
#include "platform/file_io.h"
#include "platform/printer_commands.h"
#include "platform/sjis_text.h"
#include "printing/printer.h"
#include "store/run_data_file.h"

namespace pivex {
namespace {

constexpr std::size_t kFileChunk = 16 * 1024;

bool is_stop_key(KeyCode key) { return key == KEY_ESC || key == 'q' || key == 'Q'; }

std::string_view cut(std::string_view text, std::size_t buffer_size) {
  return platform::cut_at_char_boundary(text, buffer_size - 1);
}

// Whether the file name `name` leads to a file of this event or of any event
// in the folder it names (platform/event_files.h): by device and inode, so
// that another spelling, a symbolic link or a hard link is the same file;
// and, for a name that leads to no file yet, by the name resolved.
bool names_event_file(const Context& ctx, platform::FileSystem& files, const std::string& name) {
  if (ctx.run_data == nullptr || name.empty()) return false;
  return ctx.run_data->holds_file(files.identify(name)) || ctx.run_data->event_files().names_member(files, name) ||
         files.is_event_file(name);
}

}  // namespace

// Buffered writer of a report file. The report goes into a new file beside
// the destination and takes the destination's name only when it is whole and
// synced: the destination holds the whole old report or the whole new one,
// never a part, and a failed report leaves the old file untouched.
class OutputChannel::ReportFile {
 public:
  ReportFile(platform::FileSystem& files, std::unique_ptr<platform::File> file, std::string temporary,
             std::string destination)
      : files_(files), file_(std::move(file)), temporary_(std::move(temporary)), destination_(std::move(destination)) {}
  ~ReportFile() {
    if (file_) discard();
  }
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  void append(std::string_view bytes) {
    pending_.append(bytes);
    if (pending_.size() >= kFileChunk) write_pending();
  }

  /// Writes what is pending, syncs and puts the report into place; false
  /// (with the temporary file removed) when any step failed.
  bool finish() {
    write_pending();
    if (failed_ || !file_->sync()) {
      discard();
      return false;
    }
    file_.reset();
    int error = 0;
    if (!files_.replace(temporary_, destination_, error)) {
      files_.remove(temporary_);
      return false;
    }
    return true;
  }

 private:
  void write_pending() {
    if (pending_.empty() || failed_) return;
    const long n = file_->write_at(offset_, reinterpret_cast<const std::uint8_t*>(pending_.data()),
                                   pending_.size());
    if (n < 0 || static_cast<std::size_t>(n) != pending_.size()) failed_ = true;
    offset_ += pending_.size();
    pending_.clear();
  }

  void discard() {
    file_.reset();
    files_.remove(temporary_);
  }

  platform::FileSystem& files_;
  std::unique_ptr<platform::File> file_;
  std::string temporary_;
  std::string destination_;
  std::string pending_;
  std::uint64_t offset_ = 0;
  bool failed_ = false;
};

OutputChannel::OutputChannel(Context& ctx) : ctx_(ctx) {}

OutputChannel::~OutputChannel() = default;

bool OutputChannel::stop_key_pressed() {
  const KeyCode key = ctx_.console->poll_key();
  return key != KEY_NONE && is_stop_key(key);
}

StatusCode OutputChannel::output_open(std::string& destination, std::string_view title) {
  static const std::string kOverwrite = platform::to_sjis("重ね書きしますか ");
  header_block_.clear();
  title_ = std::string(cut(title, TITLE_BUFFER_SIZE));
  file_.reset();
  // The device words are recognised in any letter case and stored in upper
  // case. A file name keeps the operator's spelling: file names are case
  // sensitive here, and upper-casing one would name another file (or a
  // folder that does not exist).
  std::string word = destination;
  platform::to_upper_ascii(word);
  if (word == "LPT" || word == "PRN" || word == "CRT") destination = word;
  Console& con = *ctx_.console;

  if (destination == "LPT" || destination == "PRN") {
    mode_ = OutputMode::Printer;
    if (ctx_.printer != nullptr) ctx_.printer->printer_setup(SETUP_LISTS);
  } else if (destination == "CRT") {
    mode_ = OutputMode::Screen;
    first_data_row_ = current_row_ = SCREEN_FIRST_ROW;
    con.clear_screen();
  } else {
    mode_ = OutputMode::File;
    if (ctx_.run_data == nullptr || ctx_.files == nullptr) return E_WRITE;
    platform::FileSystem& files = *ctx_.files;
    if (names_event_file(ctx_, files, destination)) {
      // The run data file holds the event and stays open while the program
      // runs: a report written over it would destroy every result.
      con.show_error_wait(E_WRITE);
      return E_WRITE;
    }
    // The name is the operator's: it is opened as a plain path, never
    // interpreted by anything else.
    if (files.file_size(destination) >= 0) {
      int answer = 0;
      KeyCode key = 0;
      do {
        con.move_to(20, 10);
        con.write(kOverwrite);
        key = con.ask_yes_no(answer);
      } while (key != KEY_CR);
      if (answer == 0) return E_WRITE;
    }
    int error = 0;
    std::string temporary;
    std::unique_ptr<platform::File> file =
        destination.empty() ? nullptr : files.create_temporary(destination, temporary, error);
    if (file == nullptr) {
      con.show_error_wait(E_WRITE);
      return E_WRITE;
    }
    file_ = std::make_unique<ReportFile>(files, std::move(file), std::move(temporary), destination);
  }
  if (mode_ != OutputMode::Screen && !title_.empty()) {
    output_line(title_);
    output_line("");
  }
  return 0;
}

void OutputChannel::write_printer_line(std::string_view text) {
  if (ctx_.printer == nullptr) return;
  ctx_.printer->printer_send_text(text);  // a cancelled text still gets its line end
  ctx_.printer->printer_put_byte(0x0D);
  ctx_.printer->printer_put_byte(0x0A);
}

StatusCode OutputChannel::output_line(std::string_view text) {
  if (stop_key_pressed()) return ST_END;
  text = cut(text, REPORT_LINE_SIZE);
  switch (mode_) {
    case OutputMode::File:
      if (file_) {
        file_->append(text);
        file_->append("\r\n");
      }
      return 0;
    case OutputMode::Printer:
      write_printer_line(text);
      return 0;
    case OutputMode::Screen:
      break;
  }
  Console& con = *ctx_.console;
  if (current_row_ == first_data_row_) {
    con.clear_screen();
    con.move_to(1, 1);
    con.write(title_);
    int row = SCREEN_FIRST_ROW;
    std::string_view block = header_block_;
    while (!block.empty()) {
      const std::size_t nl = block.find('\n');
      con.move_to(row++, 1);
      con.write(block.substr(0, nl));
      if (nl == std::string_view::npos) break;
      block.remove_prefix(nl + 1);
    }
  }
  con.move_to(current_row_, 1);
  con.write(text);
  ++current_row_;
  if (current_row_ >= SCREEN_PAUSE_ROW) {
    current_row_ = first_data_row_;
    return output_pause("");
  }
  return 0;
}

StatusCode OutputChannel::output_header(std::string_view text) {
  if (mode_ != OutputMode::Screen) {
    // Each line of the header is a report line of its own, so that every
    // line ends with CR LF in a file and on paper.
    StatusCode st = 0;
    for (;;) {
      const std::size_t nl = text.find('\n');
      st = output_line(text.substr(0, nl));
      if (st == ST_END || nl == std::string_view::npos) return st;
      text.remove_prefix(nl + 1);
    }
  }
  std::string block = header_block_;
  block.append(text);
  block.push_back('\n');
  if (block.size() > HEADER_BLOCK_SIZE - 1) {
    // Cut at a character boundary and keep the block ending with a newline.
    block = std::string(cut(block, HEADER_BLOCK_SIZE - 1));
    block.push_back('\n');
  }
  header_block_ = std::move(block);
  int lines = 0;
  for (char c : header_block_) lines += (c == '\n');
  first_data_row_ = SCREEN_FIRST_ROW + lines;
  current_row_ = first_data_row_;
  return 0;
}

StatusCode OutputChannel::output_section_end() {
  switch (mode_) {
    case OutputMode::File:
      if (file_) file_->append("\r\n");
      return 0;
    case OutputMode::Printer:
      if (ctx_.printer != nullptr) ctx_.printer->printer_send("\r\n\n\n");
      return 0;
    case OutputMode::Screen:
      break;
  }
  if (current_row_ == SCREEN_FIRST_ROW) return 0;
  StatusCode st = 0;
  if (current_row_ == first_data_row_) st = output_line("");
  header_block_.clear();
  first_data_row_ = current_row_ = SCREEN_FIRST_ROW;
  if (st == ST_END) return st;
  return output_pause("");
}

StatusCode OutputChannel::output_close(std::string_view trailer) {
  switch (mode_) {
    case OutputMode::File: {
      if (!file_) return 0;
      if (!trailer.empty()) output_line(trailer);
      const bool written = file_->finish();
      file_.reset();
      if (!written) {
        // A report that did not reach the disk is not reported as written.
        ctx_.console->show_error_wait(E_WRITE);
        return E_WRITE;
      }
      return 0;
    }
    case OutputMode::Printer:
      if (!trailer.empty()) output_line(trailer);
      if (ctx_.printer != nullptr) {
        ctx_.printer->printer_send(platform::code(platform::PrinterCommandId::FormFeed));
        static const std::string kList = platform::to_sjis("リスト");
        PrintJobLabel label{kList, {}};
        if (!title_.empty()) label.what += " " + std::string(cut(title_, 60));
        ctx_.printer->set_job_label(std::move(label));
        ctx_.printer->end_job();
      }
      return 0;
    case OutputMode::Screen:
      break;
  }
  if (current_row_ != first_data_row_) return output_pause(trailer) == ST_END ? ST_END : 0;
  return 0;
}

StatusCode OutputChannel::output_pause(std::string_view text) {
  Console& con = *ctx_.console;
  con.move_to(SCREEN_PAUSE_ROW, 1);
  if (!text.empty()) con.write(cut(text, REPORT_LINE_SIZE));
  con.set_attribute(46);
  con.write(" Hit any key ");
  con.set_attribute(0);
  return is_stop_key(con.read_key_fresh()) ? ST_END : 0;
}

}  // namespace pivex
