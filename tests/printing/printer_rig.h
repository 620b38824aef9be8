// Test helpers of the printing tests: a Printer on a recording port with a
// scripted keyboard poll, and the golden printer streams of
// tests/fixtures/printing/.
//
// Golden files are the exact bytes a printer receives. They were decoded
// and checked by eye against the layouts once (show_bytes.py beside them
// prints a stream with its JIS parts as text); a test compares with them.
// PIVEX_UPDATE_GOLDEN=1 rewrites them instead, for a deliberate change of
// layout, which is then checked by eye again.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "core/key_codes.h"
#include "core/settings.h"
#include "platform/printer_port.h"
#include "printing/printer.h"
#include "support/golden_file.h"

namespace pivex::testing {

/// A Printer on a RecordingPrinterPort. Keys queued in `keys` arrive one per
/// poll; `on_poll`, when set, answers the polls instead. A wait that polls
/// far too often is a hanging test: the rig then presses ESC itself and
/// fails the test.
struct PrinterRig {
  PrinterRig() : printer(settings, port, [this] { return poll(); }) {}

  std::uint16_t poll() {
    ++polls;
    if (polls > 100000) {
      ADD_FAILURE() << "the printer wait did not end";
      return KEY_ESC;
    }
    if (on_poll) return on_poll();
    if (keys.empty()) return KEY_NONE;
    const std::uint16_t k = keys.front();
    keys.pop_front();
    return k;
  }

  Settings settings;
  platform::RecordingPrinterPort port;
  std::deque<std::uint16_t> keys;
  std::function<std::uint16_t()> on_poll;
  long polls = 0;
  Printer printer;
};

inline std::string golden_path(const std::string& name) {
  return std::string(PIVEX_SOURCE_DIR) + "/tests/fixtures/printing/" + name;
}

/// Compares `bytes` with the golden file `name` (or rewrites it, see above).
inline void expect_golden(const std::string& name, const std::string& bytes) {
  const std::string path = golden_path(name);
  std::string expected;
  if (!golden_expected(path, bytes, expected)) return;
  if (bytes == expected) return;
  std::size_t at = 0;
  while (at < bytes.size() && at < expected.size() && bytes[at] == expected[at]) ++at;
  auto hex_around = [at](const std::string& s) {
    std::ostringstream os;
    for (std::size_t i = at >= 8 ? at - 8 : 0; i < s.size() && i < at + 16; ++i) {
      char b[4];
      std::snprintf(b, sizeof b, "%02X ", static_cast<unsigned char>(s[i]));
      os << (i == at ? "[" : "") << b;
    }
    return os.str();
  };
  ADD_FAILURE() << name << ": differs at byte " << at << " (got " << bytes.size() << " bytes, want "
                << expected.size() << ")\n  got:  " << hex_around(bytes)
                << "\n  want: " << hex_around(expected);
}

}  // namespace pivex::testing
