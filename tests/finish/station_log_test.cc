// The raw station log: each reading's line read back as written, the
// records a run left without a mark found again, a line a crash cut off
// taken for nothing, and the log never written through to another file.
#include "finish/station_log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/clock.h"
#include "platform/event_files.h"
#include "platform/file_io.h"
#include "support/memory_file_system.h"

namespace pivex {
namespace {

station::StationReading reading(std::uint32_t card, std::uint32_t seconds, std::uint16_t millis, bool half_day_known,
                                bool present = true) {
  station::StationReading r;
  r.card = card;
  r.time.present = present;
  r.time.seconds = seconds;
  r.time.millis = millis;
  r.time.half_day_known = half_day_known;
  r.raw = {0x02, 0xD3, 0x10, 0xFF, 0x03};
  return r;
}

TEST(StationLog, LinesReadBackAsWritten) {
  station::StationReading readout = reading(8123456, 38730, 996, true);
  readout.kind = station::ReadingKind::Readout;
  readout.maker = station::StationMaker::Emit;
  readout.card_type = station::CardType::Emit;
  const station::StationReading cases[] = {
      reading(500, 38730, 0, true),
      reading(4294967295u, 86399, 999, true),
      reading(12, 43199, 5, false),  // a 12-hour punch of an SI-Card 5
      reading(7, 0, 0, true, false),  // no finish punch
      readout,
  };
  for (const auto& r : cases) {
    const std::string line = station_log_line(42, "10:30:15", 3, r);
    SCOPED_TRACE(line);
    ASSERT_TRUE(line.ends_with("\r\n"));
    LoggedReading back;
    ASSERT_TRUE(parse_station_log_line(line, back));
    EXPECT_EQ(back.seq, 42u);
    EXPECT_EQ(back.station, 3u);
    EXPECT_EQ(back.reading.card, r.card);
    EXPECT_EQ(back.reading.kind, r.kind);
    EXPECT_EQ(back.reading.maker, r.maker);
    EXPECT_EQ(back.reading.card_type, r.card_type);
    EXPECT_EQ(back.reading.time.present, r.time.present);
    if (r.time.present) {
      EXPECT_EQ(back.reading.time.seconds, r.time.seconds);
      EXPECT_EQ(back.reading.time.millis, r.time.millis);
      EXPECT_EQ(back.reading.time.half_day_known, r.time.half_day_known);
    }
    EXPECT_EQ(back.reading.raw, r.raw);
  }
  EXPECT_EQ(station_log_line(1, "10:30:15", 0, cases[0]), "R\t1\t10:30:15\t0\tP\tS\t0\t500\t38730.000\t02d310ff03\r\n");
}

TEST(StationLog, DamagedLinesAreNoRecords) {
  const char* lines[] = {
      "R\t1\t10:30:15\t0\tP\tS\t0\t500\t38730.000\t02d",   // cut in the raw bytes
      "R\t1\t10:30:15\t0\tP\tS\t0\t500\t38730.0",          // cut in the time
      "R\t1\t10:30:15\t0\tP\tS\t0\t500\t38730.0\t02",      // milliseconds are three digits
      "R\t0\t10:30:15\t0\tP\tS\t0\t500\t38730.000\t02",    // no sequence number 0
      "R\t1\t10:30:15\t0\tX\tS\t0\t500\t38730.000\t02",
      "R\t1\t10:30:15\t0\tP\tS\t99\t500\t38730.000\t02",   // no such card type
      "R\t1\t10:30:15\t0\tP\tS\t0\t500\t86400.000\t02",    // past midnight
      "R\t1\t10:30:15\t0\tP\tS\t0\t500\t38730.000\t0g",
      "D\t1\tRESULT",
      "",
  };
  for (const char* line : lines) {
    LoggedReading r;
    EXPECT_FALSE(parse_station_log_line(line, r)) << line;
  }
}

TEST(StationLog, RecordsWithoutAMarkAreFoundAgain) {
  platform::MemoryFileSystem files;
  platform::FixedClock clock({10, 30, 15});
  {
    StationLog log(files, clock);
    ASSERT_TRUE(log.open("RUN_DATA.station", {}));
    EXPECT_TRUE(log.unfinished().empty());
    EXPECT_EQ(log.append(0, reading(500, 38730, 0, true)), 1u);
    EXPECT_EQ(log.append(1, reading(501, 38740, 0, true)), 2u);
    EXPECT_EQ(log.append(0, reading(502, 38750, 0, true)), 3u);
    log.mark_done(2, "RESULT");
    // Written at once, before the record is used; the mark waits.
    EXPECT_NE(files.contents("RUN_DATA.station").find("\t502\t"), std::string::npos);
    EXPECT_EQ(files.contents("RUN_DATA.station").find("D\t"), std::string::npos);
    log.settle();
  }
  // A crash cut the last line in two.
  files.set("RUN_DATA.station", files.contents("RUN_DATA.station") + "R\t4\t10:31:00\t0\tP\tS\t0\t503\t387");
  StationLog log(files, clock);
  ASSERT_TRUE(log.open("RUN_DATA.station", {}));
  ASSERT_EQ(log.unfinished().size(), 2u);
  EXPECT_EQ(log.unfinished()[0].reading.card, 500u);
  EXPECT_EQ(log.unfinished()[1].reading.card, 502u);
  EXPECT_EQ(log.unfinished()[1].seq, 3u);
  // Numbers go on after the highest; the cut line is closed first.
  EXPECT_EQ(log.append(0, reading(504, 38760, 0, true)), 4u);
  const std::string text = files.contents("RUN_DATA.station");
  EXPECT_NE(text.find("\t387\r\nR\t4\t10:30:15\t0\tP\tS\t0\t504\t"), std::string::npos) << text;
  // A power cut now keeps what the last settle synced.
  log.mark_done(1, "RESULT");
  files.power_loss();
  StationLog after(files, clock);
  ASSERT_TRUE(after.open("RUN_DATA.station", {}));
  EXPECT_EQ(after.unfinished().size(), 2u);
}

// The log is a side file of the event: a name that leads to the run data
// file (a hard link, a symbolic link) is refused and nothing is written.
TEST(StationLog, NeverAnotherFileOfTheEvent) {
  char folder[] = "/tmp/pivex_station_log_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string run_data = std::string(folder) + "/RUN_DATA";
  const std::string name = run_data + ".station";
  std::ofstream(run_data) << "data";
  platform::PosixFileSystem files;
  platform::FixedClock clock;
  const platform::EventFiles event(run_data);
  for (const bool hard : {true, false}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    ASSERT_EQ(hard ? ::link(run_data.c_str(), name.c_str()) : ::symlink(run_data.c_str(), name.c_str()), 0);
    StationLog log(files, clock);
    EXPECT_FALSE(log.open(name, event.others(files, platform::EventFile::station)));
    EXPECT_TRUE(log.take_failure_notice());
    EXPECT_FALSE(log.take_failure_notice());
    log.append(0, reading(500, 38730, 0, true));
    log.settle();
    std::string contents;
    int error = 0;
    ASSERT_TRUE(files.read_whole(run_data, contents, error));
    EXPECT_EQ(contents, "data");
    ::unlink(name.c_str());
  }
  StationLog log(files, clock);
  EXPECT_TRUE(log.open(name, event.others(files, platform::EventFile::station)));
  ::unlink(name.c_str());
  ::unlink(run_data.c_str());
  ::rmdir(folder);
}

}  // namespace
}  // namespace pivex
