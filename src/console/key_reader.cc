// The key reader and the PC-98 key programming.
#include <algorithm>
#include <array>
#include <chrono>

#include "console/console.h"
#include "platform/sjis_text.h"

namespace pivex {
namespace {

// Scan codes after 0x00 on an AT compatible and the key they are.
KeyCode scan_code_key(unsigned char scan) {
  if (scan >= 0x3B && scan <= 0x44) return static_cast<KeyCode>(KEY_F1 + (scan - 0x3B));
  switch (scan) {
    case 0x47: return KEY_SHIFT_HOME_CLR;  // Home
    case 0x48: return KEY_UP;
    case 0x4B: return KEY_LEFT;
    case 0x4D: return KEY_RIGHT;
    case 0x4F: return KEY_HELP;  // End
    case 0x50: return KEY_DOWN;
    case 0x52: return KEY_INS;
    case 0x53: return KEY_DEL;
    default: return KEY_INVALID;
  }
}

}  // namespace

KeyCode Console::get_key(bool wait, bool flush) {
  const KeyCode key = read_one_key(wait, flush);
  if (key != KEY_STATION && key != KEY_NONE) ++keys_read_;
  return key;
}

KeyCode Console::read_one_key(bool wait, bool flush) {
  // A poll that does not wait (the printer's look for ESC) leaves a screen
  // held back as it is: it goes out when the key is awaited.
  if (wait || !flushes_held_) {
    flushes_held_ = false;
    io_.flush();
  }
  unsigned char b;
  if (wait) {
    if (flush) io_.discard_typeahead();
    // The screen is out and the key awaited: what goes on by itself first
    // (the printouts), a quiet moment, then the idle work, before the key
    // is taken.
    bool watching = watch_task_ && watch_task_();
    if (quiet_task_ && !io_.byte_within(QUIET_TIME_MS)) quiet_task_();
    if (idle_task_) idle_task_();
    if (wait_source_ != nullptr) {
      // The station and the printouts: while printouts are under way the
      // wait wakes at least every WATCH_INTERVAL_MS for them; the station
      // is served when its descriptor is readable or its own limit passed.
      auto station_due = std::chrono::steady_clock::time_point::max();
      for (;;) {
        const int limit = wait_source_->wait_limit_ms();
        if (limit >= 0 && station_due == std::chrono::steady_clock::time_point::max()) {
          station_due = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
        }
        int timeout = limit;
        if (watching && (timeout < 0 || timeout > WATCH_INTERVAL_MS)) timeout = WATCH_INTERVAL_MS;
        const auto w = io_.wait_key_or(wait_source_->wait_descriptors(), timeout);
        if (w == platform::ConsoleIo::Wait::Key) break;
        if (watching) watching = watch_task_();
        if (w == platform::ConsoleIo::Wait::Timeout && std::chrono::steady_clock::now() < station_due) continue;
        station_due = std::chrono::steady_clock::time_point::max();
        if (wait_source_->serve()) {
          // What the screen draws in answer goes out in one write, when it
          // next waits for a key.
          flushes_held_ = true;
          return KEY_STATION;
        }
      }
    }
    while (watching) {
      // A stream that cannot wait (it answers at once) is not watched in a
      // loop: the key is read.
      const auto asked = std::chrono::steady_clock::now();
      if (io_.byte_within(WATCH_INTERVAL_MS)) break;
      if (std::chrono::steady_clock::now() - asked < std::chrono::milliseconds(WATCH_INTERVAL_MS / 2)) break;
      watching = watch_task_();
    }
    b = io_.read_byte();
  } else {
    if (!io_.byte_ready()) return KEY_NONE;
    b = io_.read_byte();
  }
  if (platform::is_sjis_lead(b)) {
    if (!io_.byte_ready()) return KEY_INVALID;
    const unsigned char trail = io_.read_byte();
    if (!platform::is_sjis_trail(trail)) return KEY_INVALID;
    return static_cast<KeyCode>(b << 8 | trail);
  }
  if (!io_.byte_ready()) return b;
  if (b == 0x1B) {
    const unsigned char letter = io_.read_byte();
    if (letter >= 'a' && letter <= 'i') return static_cast<KeyCode>(0x100 + letter);
    if (letter >= 'q' && letter <= 'z') return static_cast<KeyCode>(0x100 + letter);
    return KEY_INVALID;
  }
  if (b == 0x00) return scan_code_key(io_.read_byte());
  return b;
}

void Console::read_key_definition(int number, std::uint8_t* buffer) { keys_.read_definition(number, buffer); }

void Console::write_key_definition(int number, const std::uint8_t* buffer) {
  keys_.write_definition(number, buffer);
}

void Console::save_key_definitions() { read_key_definition(platform::KEYDEF_ALL, saved_keys_.data()); }

void Console::program_keys() {
  save_key_definitions();
  struct EditingKey {
    int number;
    char letter;
  };
  static constexpr EditingKey kEditingKeys[] = {
      {platform::KEYDEF_INS, 'd'},      {platform::KEYDEF_DEL, 'e'},   {platform::KEYDEF_UP, 'i'},
      {platform::KEYDEF_LEFT, 'f'},     {platform::KEYDEF_RIGHT, 'g'}, {platform::KEYDEF_DOWN, 'h'},
      {platform::KEYDEF_HOME_CLR, 'b'}, {platform::KEYDEF_HELP, 'a'},  {platform::KEYDEF_SHIFT_HOME_CLR, 'c'},
  };
  for (const auto& key : kEditingKeys) {
    std::array<std::uint8_t, platform::EDITING_KEY_DEFINITION_SIZE> definition{};
    definition[0] = 0x1B;
    definition[1] = static_cast<std::uint8_t>(key.letter);
    write_key_definition(key.number, definition.data());
  }
  for (int n = 1; n <= 10; ++n) set_function_key(n, {});
}

void Console::restore_key_definitions() { write_key_definition(platform::KEYDEF_ALL, saved_keys_.data()); }

void Console::set_function_key(int n, std::string_view label) {
  if (!pc98_ || n < 1 || n > 10) return;
  // Bytes 9 to 14 are not read; they stay as they were.
  std::array<std::uint8_t, platform::FUNCTION_KEY_DEFINITION_SIZE> definition{};
  read_key_definition(platform::KEYDEF_F1 + n - 1, definition.data());
  const std::string_view cut = platform::cut_at_char_boundary(label, 5);
  definition[0] = 0xFE;
  for (std::size_t i = 0; i < 5; ++i)
    definition[1 + i] = i < cut.size() ? static_cast<std::uint8_t>(cut[i]) : ' ';
  definition[6] = 0x1B;
  definition[7] = static_cast<std::uint8_t>('p' + n);
  definition[8] = 0;
  definition[15] = 0;
  write_key_definition(platform::KEYDEF_F1 + n - 1, definition.data());
}

}  // namespace pivex
