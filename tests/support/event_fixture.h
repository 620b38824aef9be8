// A small event for tests: a run data file in memory built from a few class
// and entry lines, with the event, settings and captured start-up output
// beside it. Lines are written in UTF-8 for readability and stored as
// Shift-JIS with CR LF line ends, as the organisers' files are.
//
//   auto fx = std::make_unique<pivex::testing::EventFixture>();
//   ASSERT_EQ(fx->create({"&BASE_TIME=9", "@M21,F1,1,2:00", "$F1,10,12:00,60,*,3,6,1:30,101"},
//                        {"101,山田 太郎,やまだ たろう,M21,9:30,25,東京OLC,東京"}), 0);
//   pivex::Context ctx = fx->context();
//
// The fixture is large (the whole entry table): make it with make_unique or
// as a member of a GoogleTest fixture, not on the stack.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/settings.h"
#include "support/memory_file_system.h"
#include "store/event.h"
#include "store/run_data_file.h"
#include "entries/run_data_opening.h"
#include "entries/startup_dialogue.h"

namespace pivex::testing {

/// UTF-8 lines to a Shift-JIS file text, each line ended by CR LF.
std::string sjis_lines(const std::vector<std::string>& utf8_lines);

struct EventFixture {
  EventFixture();

  /// Writes CLASS.IN and ENTRY.IN from the lines, then opens (creates and
  /// imports) RUN_DATA. Quiet mode is on unless `settings.quiet_mode` was
  /// cleared before. Returns the result of `open_run_data` (0 on success).
  int create(const std::vector<std::string>& class_lines, const std::vector<std::string>& entry_lines);

  /// Loads RUN_DATA again into a fresh event (as a later start would) and
  /// returns the result of `open_run_data`. The previous RunDataFile is closed.
  int reload();

  /// A Context with settings, event and run data filled in.
  Context context();

  /// Slot index of entry `number`, 0 when absent.
  int slot_of(std::uint16_t number) const;

  /// Reads the entry's record into `event.current_record`; false when absent.
  bool read(std::uint16_t number);

  platform::MemoryFileSystem files;
  Settings settings;
  CapturedStartupOutput out;
  Event event;
  std::unique_ptr<RunDataFile> run_data;
};

}  // namespace pivex::testing
