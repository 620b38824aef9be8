#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <vector>
#include <cerrno>
#include <cstdio>

#include "platform/sjis_stdout.h"
#include "platform/sjis_text.h"
#include "platform/terminal_restore.h"

namespace pivex::platform {
namespace {

bool wait_readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  const int rc = ::poll(&p, 1, timeout_ms);
  return rc > 0;
}

// Column of the label of function key n on row 25: two groups of five.
int function_label_column(int n) { return 2 + (n - 1) * 7 + (n > 5 ? 6 : 0); }

}  // namespace

Terminal::Terminal(const KeyDefinitionTable& keys, bool machine_is_pc98)
    : Terminal(keys, machine_is_pc98, STDIN_FILENO, STDOUT_FILENO, locale_is_utf8()) {}

Terminal::Terminal(const KeyDefinitionTable& keys, bool machine_is_pc98, int in_fd, int out_fd, bool utf8)
    : keys_(keys),
      pc98_(machine_is_pc98),
      in_fd_(in_fd),
      out_fd_(out_fd),
      decoder_(utf8),
      encoder_(utf8) {
  termios saved{};
  if (isatty(in_fd_) && tcgetattr(in_fd_, &saved) == 0) {
    arm_terminal_restore(in_fd_, out_fd_, saved);
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(in_fd_, TCSANOW, &raw);
    raw_ = raw;
    raw_mode_ = true;
  }
}

Terminal::~Terminal() { restore(); }

void Terminal::restore() {
  // From here on output only: no key is read while the terminal is given back.
  ending_ = true;
  // The function-key line belongs to the program's screen: the shell that
  // takes the terminal back does not keep it.
  if (screen_mode_ && pc98_ && function_key_line_shown_ && !too_small_) {
    emit("\0337\033[25;1H\033[0m\033[2K\0338");
    function_key_line_shown_ = false;
  }
  flush();
  restore_terminal_now();
}

// ---- Input -------------------------------------------------------------------

void Terminal::deliver(const KeyPress& press) {
  const std::string bytes = machine_key_bytes(press, keys_, pc98_);
  if (bytes.empty()) return;
  presses_.push_back(bytes);
  ++presses_arrived_;
}

void Terminal::drop_presses() {
  presses_.clear();
  read_in_front_ = 0;
  press_just_ended_ = false;
}

bool Terminal::fill_from_terminal(int timeout_ms) {
  if (!wait_readable(in_fd_, timeout_ms)) return false;
  unsigned char bytes[256];
  const ssize_t n = ::read(in_fd_, bytes, sizeof bytes);
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
    // The terminal is gone (hang-up or end of input): end as on SIGHUP.
    restore();
    signal(SIGHUP, SIG_DFL);
    raise(SIGHUP);
    _exit(1);
  }
  for (ssize_t i = 0; i < n; ++i) decoder_.feed(bytes[i]);
  // A started sequence gets a short wait for its rest; a lone Esc is told
  // from the start of a sequence this way.
  while (decoder_.pending()) {
    if (!wait_readable(in_fd_, LONE_ESC_WAIT_MS)) {
      decoder_.timeout();
      break;
    }
    const ssize_t m = ::read(in_fd_, bytes, sizeof bytes);
    if (m <= 0) {
      decoder_.timeout();
      break;
    }
    for (ssize_t i = 0; i < m; ++i) decoder_.feed(bytes[i]);
  }
  KeyPress press;
  while (decoder_.take(press)) deliver(press);
  return true;
}

unsigned char Terminal::read_byte() {
  while (presses_.empty() || too_small_) {
    flush();
    if (too_small_) {
      // Keys typed at a screen the operator cannot see are not taken.
      if (fill_from_terminal(200)) drop_presses();
      continue;
    }
    fill_from_terminal(500);
  }
  const std::string& press = presses_.front();
  const auto b = static_cast<unsigned char>(press[read_in_front_++]);
  press_just_ended_ = read_in_front_ == press.size();
  if (press_just_ended_) {
    presses_.pop_front();
    read_in_front_ = 0;
  }
  return b;
}

bool Terminal::byte_ready() {
  if (!presses_.empty() && read_in_front_ > 0) return true;  // the rest of a key
  if (press_just_ended_) {
    press_just_ended_ = false;
    return false;
  }
  check_size();
  if (too_small_) {
    while (fill_from_terminal(0)) drop_presses();  // not taken, as in read_byte
    return false;
  }
  if (presses_.empty()) fill_from_terminal(0);
  return !presses_.empty();
}

bool Terminal::byte_within(int timeout_ms) {
  check_size();
  if (too_small_) return false;  // read_byte drops what comes now
  if (!presses_.empty()) return true;  // typed ahead: no wait
  flush();
  fill_from_terminal(timeout_ms);
  return !presses_.empty();
}

ConsoleIo::Wait Terminal::wait_key_or(std::span<const int> fds, int timeout_ms) {
  std::vector<pollfd> p;
  p.push_back({in_fd_, POLLIN, 0});
  for (const int fd : fds) p.push_back({fd, POLLIN, 0});
  for (;;) {
    check_size();
    if (!too_small_ && !presses_.empty()) return Wait::Key;
    flush();
    for (auto& one : p) one.revents = 0;
    const int rc = ::poll(p.data(), p.size(), timeout_ms);
    if (rc == 0) return Wait::Timeout;
    if (rc < 0) {
      if (errno == EINTR) continue;
      return Wait::Timeout;
    }
    for (std::size_t i = 1; i < p.size(); ++i)
      if (p[i].revents != 0) return Wait::Descriptor;
    if (p[0].revents != 0) {
      // Keys typed at a screen the operator cannot see are not taken.
      if (fill_from_terminal(0) && too_small_) drop_presses();
    }
  }
}

void Terminal::discard_typeahead() {
  while (fill_from_terminal(0)) {
  }
  // Only what was typed before the last output went out is dropped.
  const std::uint64_t first = presses_arrived_ - presses_.size();
  const std::uint64_t stale =
      typed_before_output_ > first ? std::min<std::uint64_t>(typed_before_output_ - first, presses_.size()) : 0;
  if (stale == presses_.size()) {
    drop_presses();
    return;
  }
  if (stale > 0) {
    presses_.erase(presses_.begin(), presses_.begin() + static_cast<std::ptrdiff_t>(stale));
    read_in_front_ = 0;
    press_just_ended_ = false;
  }
}

// ---- Output ------------------------------------------------------------------

void Terminal::emit(std::string_view sjis) {
  if (screen_mode_ && too_small_) return;
  encoder_.encode_into(out_, sjis);
}

// Sequences go through the encoder too, so that they keep their place
// behind a character it holds back.
void Terminal::emit_raw(std::string_view bytes) { emit(bytes); }

// Text at the cursor. A character that a UTF-8 terminal may show one column
// wide instead of two is followed by a cursor positioning, so that every
// column after it stays where the screen has it.
void Terminal::emit_text(std::string_view text) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (!is_sjis_lead(b) || i + 1 >= text.size()) {
      ++i;
      continue;
    }
    i += 2;
    if (encoder_.is_wide(b, static_cast<unsigned char>(text[i - 1]))) continue;
    const std::string_view piece = text.substr(from, i - from);
    picture_.feed(piece);
    emit(piece);
    from = i;
    if (picture_.cursor_column() <= SCREEN_COLUMNS)
      emit("\033[" + std::to_string(picture_.cursor_row()) + ";" + std::to_string(picture_.cursor_column()) + "H");
  }
  const std::string_view rest = text.substr(from);
  picture_.feed(rest);
  emit(rest);
}

// A row of cells (row 1..25 from column 1), positioned as `emit_text` does.
std::string Terminal::row_bytes(int row) {
  std::string out = "\033[" + std::to_string(row) + ";1H";
  int attribute = 0;
  for (int c = 1; c <= SCREEN_COLUMNS; ++c) {
    const ScreenCell& cell = picture_.cell(row, c);
    if (cell.attribute != attribute) {
      attribute = cell.attribute;
      out += "\033[" + std::to_string(attribute) + "m";
    }
    out.push_back(static_cast<char>(cell.byte));
    if (is_sjis_lead(cell.byte) && c < SCREEN_COLUMNS) {
      const unsigned char trail = picture_.cell(row, c + 1).byte;
      out.push_back(static_cast<char>(trail));
      ++c;
      if (!encoder_.is_wide(cell.byte, trail) && c < SCREEN_COLUMNS)
        out += "\033[" + std::to_string(row) + ";" + std::to_string(c + 1) + "H";
    }
  }
  return out + "\033[0m";
}

namespace {

// Where the escape sequence that starts at `text[0]` ends (one past its last
// byte): after ESC and one byte, or for ESC [ after the first byte from 0x40
// to 0x7E; a sequence that has not ended after 33 bytes is taken as it is.
// 0 when `text` ends first.
std::size_t sequence_end(std::string_view text) {
  constexpr std::size_t kLongest = 33;
  if (text.size() < 2) return 0;
  if (text[1] != '[') return 2;
  for (std::size_t k = 2; k < text.size(); ++k) {
    const auto b = static_cast<unsigned char>(text[k]);
    if ((b >= 0x40 && b <= 0x7E) || k + 1 >= kLongest) return k + 1;
  }
  return 0;
}

}  // namespace

void Terminal::write(std::string_view bytes) {
  std::size_t i = 0;
  // A sequence begun by an earlier write is completed first.
  if (!sequence_.empty()) {
    const std::size_t had = sequence_.size();
    sequence_.append(bytes.substr(0, std::min<std::size_t>(bytes.size(), 40)));
    const std::size_t end = sequence_end(sequence_);
    if (end == 0) return;  // all of it taken, still not ended
    const std::string seq = sequence_.substr(0, end);
    sequence_.clear();
    i = end - had;
    write_translated(seq);
  }
  std::size_t plain_from = i;
  while (i < bytes.size()) {
    if (bytes[i] != '\x1B') {
      ++i;
      continue;
    }
    if (i > plain_from) emit_text(bytes.substr(plain_from, i - plain_from));
    const std::size_t end = sequence_end(bytes.substr(i));
    if (end == 0) {
      sequence_.assign(bytes.substr(i));  // ends in a later write
      return;
    }
    write_translated(bytes.substr(i, end));
    i += end;
    plain_from = i;
  }
  if (i > plain_from) emit_text(bytes.substr(plain_from, i - plain_from));
}

void Terminal::write_translated(std::string_view seq) {
  picture_.feed(seq);
  if (seq.size() >= 4 && seq[2] == '>') {
    const std::string_view body = seq.substr(3, seq.size() - 4);
    const char final = seq.back();
    if (body == "5") emit_raw(final == 'h' ? "\033[?25l" : "\033[?25h");
    if (body == "1" && pc98_) {
      function_key_line_shown_ = final == 'l';
      if (function_key_line_shown_) draw_function_key_line();
      else erase_function_key_line();
    }
    return;  // the 25-line mode and every other private sequence: dropped
  }
  // The console's cursor save and restore (position and attribute) in the
  // form every terminal knows.
  if (seq == "\033[s") {
    emit_raw("\0337");
    return;
  }
  if (seq == "\033[u") {
    emit_raw("\0338");
    return;
  }
  if (seq == "\033[2J") {
    if (!screen_mode_) {
      screen_mode_ = true;
      check_size();
    }
    emit_raw("\033[2J\033[H");  // the cursor goes home, as on the machine's console
    if (function_key_line_shown_ && pc98_) draw_function_key_line();
    return;
  }
  emit_raw(seq);
}

void Terminal::draw_function_key_line() {
  drawn_key_changes_ = keys_.change_count();
  if (!pc98_ || !screen_mode_ || too_small_) return;
  std::string line = "\0337\033[25;1H\033[0m\033[2K";
  for (int n = 1; n <= 10; ++n) {
    line += "\033[25;" + std::to_string(function_label_column(n)) + "H\033[7m";
    line += keys_.label_of(n);
    line += "\033[0m";
  }
  line += "\0338";
  emit(line);
}

void Terminal::erase_function_key_line() {
  // Row 25 shows again what the screen itself holds there.
  emit("\0337\033[0m\033[25;1H\033[2K" + row_bytes(SCREEN_ROWS) + "\0338");
}

bool Terminal::check_size() {
  if (take_continue_notice() && raw_mode_) {
    // Back from a stop: the shell had the terminal in its own mode, and
    // whatever it printed covers the screen.
    tcsetattr(in_fd_, TCSANOW, &raw_);
    if (screen_mode_) {
      size_checked_ = false;
      check_size();
      if (!too_small_) repaint();
    }
  }
  const bool resized = take_resize_notice();
  if (!screen_mode_ || (!resized && size_checked_)) return !too_small_;
  size_checked_ = true;
  winsize ws{};
  const bool known = ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0;
  const bool small = known && (ws.ws_col < SCREEN_COLUMNS || ws.ws_row < SCREEN_ROWS);
  if (small) {
    too_small_ = true;
    show_too_small(ws.ws_col, ws.ws_row);
  } else if (too_small_ || resized) {
    too_small_ = false;
    repaint();  // after a resize what was shown may be cut or moved
  }
  return !too_small_;
}

void Terminal::show_too_small(int columns, int rows) {
  static const std::string kText = to_sjis("画面が小さすぎます。80桁×25行以上に広げてください。");
  char size[48];
  std::snprintf(size, sizeof size, " (%dx%d)", columns, rows);
  std::string text = "\033[0m\033[2J\033[H\033[?25l" + encoder_.encode(kText) + size;
  out_ += text;
}

void Terminal::repaint() {
  std::string screen = "\033[0m\033[2J";
  for (int r = 1; r <= SCREEN_ROWS; ++r) screen += row_bytes(r);
  screen += "\033[" + std::to_string(picture_.cursor_row()) + ";" +
            std::to_string(std::min(picture_.cursor_column(), SCREEN_COLUMNS)) + "H";
  screen += "\033[" + std::to_string(picture_.attribute()) + "m";
  screen += picture_.cursor_visible() ? "\033[?25h" : "\033[?25l";
  emit(screen);
  if (function_key_line_shown_ && pc98_) draw_function_key_line();
}

void Terminal::flush() {
  check_size();
  if (!out_.empty() && !ending_) {
    // What has been typed up to now was typed before this output showed.
    while (fill_from_terminal(0)) {
    }
    typed_before_output_ = presses_arrived_;
  }
  if (function_key_line_shown_ && pc98_ && screen_mode_ && keys_.change_count() != drawn_key_changes_)
    draw_function_key_line();
  std::size_t done = 0;
  while (done < out_.size()) {
    const ssize_t n = ::write(out_fd_, out_.data() + done, out_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      if (errno == EAGAIN) wait_readable(out_fd_, 10);
    } else {
      break;  // the terminal is gone; input will notice and end the program
    }
  }
  out_.clear();
}

}  // namespace pivex::platform
