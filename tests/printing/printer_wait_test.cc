// Byte output: the readiness wait, the ESC cancel and the send routines.
#include <gtest/gtest.h>

#include <string>

#include "support/console_double.h"
#include "printer_rig.h"
#include "printing/printer.h"

namespace pivex {
namespace {

using namespace std::string_literals;
using testing::PrinterRig;

TEST(PrinterPutByte, WaitsUntilReadyOnBothMachineTypes) {
  for (bool pc98 : {true, false}) {
    SCOPED_TRACE(pc98 ? "PC-98" : "AT");
    PrinterRig rig;
    rig.settings.machine_is_pc98 = pc98;
    rig.port.set_ready(false);
    // Other keys during the wait are consumed and lost; the printer comes
    // back after a few polls.
    rig.on_poll = [&rig]() -> std::uint16_t {
      if (rig.polls == 5) rig.port.set_ready(true);
      return rig.polls == 2 ? 'a' : KEY_NONE;
    };
    EXPECT_EQ(rig.printer.printer_put_byte('X'), ST_OK);
    EXPECT_EQ(rig.port.bytes, "X");
    EXPECT_GE(rig.port.status_calls, 3u);
  }
}

TEST(PrinterPutByte, EscapeWhileNotReadyCancelsWithTheConsolesPoll) {
  for (bool pc98 : {true, false}) {
    SCOPED_TRACE(pc98 ? "PC-98" : "AT");
    testing::TestConsole t(pc98);
    Settings settings;
    settings.machine_is_pc98 = pc98;
    platform::RecordingPrinterPort port;
    port.set_ready(false);
    Printer printer(settings, port, [&t] { return t.console.poll_key(); });
    // A key is typed during the wait (lost), then ESC.
    t.keys("<poll>x<poll><esc>");
    EXPECT_EQ(printer.printer_put_byte('X'), ST_PRINT_CANCELLED);
    EXPECT_EQ(port.bytes, "");
    EXPECT_GE(port.status_calls, 1u);
    EXPECT_TRUE(t.io.all_keys_used());
  }
}

TEST(PrinterSend, StopsAtNulOrAtTheFirstCancel) {
  struct Case {
    const char* what;
    std::string bytes;
    bool with_nuls;            // printer_send_bytes instead of printer_send
    std::size_t taken_before;  // bytes the printer takes before it stops being ready
    StatusCode status;
    std::string printed;
  };
  const Case cases[] = {
      {"text up to its NUL", "AB\0CD"s, false, 100, ST_OK, "AB"},
      {"empty text", "", false, 100, ST_OK, ""},
      {"bytes with NULs", "A\0B\0"s, true, 100, ST_OK, "A\0B\0"s},
      {"text cancelled midway", "ABCDE", false, 2, ST_PRINT_CANCELLED, "AB"},
      {"bytes cancelled midway", "\x1B\x44\x00\x0A"s, true, 3, ST_PRINT_CANCELLED, "\x1B\x44\x00"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrinterRig rig;
    rig.port.not_ready_after(c.taken_before);
    // ESC is typed as soon as the printer has said it is not ready.
    rig.on_poll = [&rig]() -> std::uint16_t {
      return rig.port.bytes.size() >= 2 && !rig.port.is_ready() ? KEY_ESC : KEY_NONE;
    };
    const StatusCode status =
        c.with_nuls ? rig.printer.printer_send_bytes(c.bytes) : rig.printer.printer_send(c.bytes);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(rig.port.bytes, c.printed);
  }
}

TEST(PrinterSend, TextIsConvertedForKanjiMode) {
  PrinterRig rig;
  ASSERT_EQ(set_printer_type(rig.settings.printer, "PR201"), ST_OK);
  EXPECT_EQ(rig.printer.printer_send_text("1\x82\xA0"), ST_OK);
  EXPECT_EQ(rig.port.bytes, "1\x1B\x4B\x24\x22\x1B\x48");
}

}  // namespace
}  // namespace pivex
