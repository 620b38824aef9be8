// The rig of every screen test: the event fixture, the console double, a
// printer on a recording port, and the Context that points at all of them.
//
//   testing::ScreenRig rig;
//   ASSERT_EQ(rig.fx->create(class_lines, entry_lines), 0);
//   rig.bind();                       // again after every rig.fx->reload()
//   rig.t.keys("12<cr>");
//   EXPECT_EQ(data_entry_screen(rig.ctx), ST_OK);
//
// A test fixture may derive from it to have `fx`, `t`, `printer` and `ctx`
// as members. The printer's waits poll the console's keys unless
// `printer_poll` is set. The rig is large (the event's whole entry table is
// inside the fixture, on the heap): keep one per test.
#pragma once

#include <functional>
#include <memory>

#include "console/console.h"
#include "core/key_codes.h"
#include "core/context.h"
#include "platform/printer_port.h"
#include "printing/printer.h"
#include "support/console_double.h"
#include "support/event_fixture.h"

namespace pivex::testing {

struct ScreenRig {
  explicit ScreenRig(bool machine_is_pc98 = true) : t(machine_is_pc98) { bind(); }
  ScreenRig(const ScreenRig&) = delete;
  ScreenRig& operator=(const ScreenRig&) = delete;

  /// Points `ctx` at the fixture's settings, event and run data file (null
  /// until `fx->create`), the console, the printer and the clock.
  void bind() {
    ctx = fx->context();
    ctx.console = &t.console;
    ctx.printer = &printer;
    ctx.clock = &t.clock;
  }

  std::unique_ptr<EventFixture> fx = std::make_unique<EventFixture>();
  TestConsole t;
  platform::RecordingPrinterPort port;
  /// Answers the printer's polls when set (a scripted operator at the printer).
  std::function<KeyCode()> printer_poll;
  Printer printer{fx->settings, port, [this] { return printer_poll ? printer_poll() : t.console.poll_key(); }};
  Context ctx;
};

}  // namespace pivex::testing
