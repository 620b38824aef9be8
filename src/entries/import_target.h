// What an import works on, handed over explicitly: the new run data file it
// writes, the event in memory it fills, the settings that name the files and
// the listing mode, the file system the import files are read from, and the
// dialogue its listing and messages go to.
#pragma once

namespace pivex {

struct Event;
struct Settings;
class RunDataFile;
class StartupDialogue;
namespace platform {
class FileSystem;
}  // namespace platform

struct ImportTarget {
  RunDataFile& file;
  Event& event;
  const Settings& settings;
  platform::FileSystem& files;
  StartupDialogue& out;
};

}  // namespace pivex
