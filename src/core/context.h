// What a screen, report or job works with: the settings, the event, and the
// services of the machine and of the other subsystems. One Context is made by
// `main` for a run and by each test for itself; nothing of it is global.
// Members a piece of code does not use may be null in a test.
#pragma once

namespace pivex {

struct Settings;
struct Event;
class RunDataFile;      // store/run_data_file.h
class Console;          // console/console.h
class Printer;          // printing/printer.h
class Journal;          // store/journal.h
struct ReportPrompts;   // reports/report_prompts.h: answers remembered for the run
class StationDesk;      // finish/station_desk.h: the punching stations of the finish

namespace platform {
class Clock;            // platform/clock.h
class FileSystem;       // platform/file_io.h
}

struct Context {
  Settings* settings = nullptr;
  Event* event = nullptr;
  RunDataFile* run_data = nullptr;
  Console* console = nullptr;
  Printer* printer = nullptr;
  ReportPrompts* report_prompts = nullptr;
  platform::Clock* clock = nullptr;
  platform::FileSystem* files = nullptr;  // where the event's files and the reports are
  Journal* journal = nullptr;  // null: no journal is kept
  StationDesk* station = nullptr;  // null: no station, every result is keyed
};

}  // namespace pivex
