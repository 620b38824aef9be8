// Waits for changes of one file, also when it is replaced by a rename (the way
// a new run data file is put into place). Linux inotify on the file's folder.
#pragma once

#include <string>

namespace pivex::platform {

class FileWatch {
 public:
  /// Watches `path`. `ok()` is false when the folder cannot be watched.
  explicit FileWatch(const std::string& path);
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  bool ok() const { return fd_ >= 0; }

  /// Blocks until the file was written, closed after writing, created or
  /// renamed into place, or `timeout_ms` passed (-1: no limit). Then waits
  /// until it has been quiet for `quiet_ms` (at most `max_settle_ms` in all),
  /// so that one burst of writes gives one notice. True when it changed.
  bool wait_for_change(int timeout_ms, int quiet_ms = 100, int max_settle_ms = 500);

 private:
  bool read_events(int timeout_ms);  // true when an event for the file arrived

  int fd_ = -1;
  int watch_ = -1;
  std::string name_;
};

/// Writes `contents` to `path` atomically: into a new file under a unique
/// name beside it (never through a link planted there), synced, renamed over
/// `path`, the folder synced (platform/safe_publish.h). A reader, or a second
/// writer of the same output, sees the old or the new file, never a part.
/// False (with nothing replaced, errno set) on failure.
bool replace_file_atomically(const std::string& path, const std::string& contents);

/// As `replace_file_atomically`, without the syncs: every reader still sees
/// the old or the new file whole, but a power cut may lose the new one. For
/// pages that are made again from the run data at the next change.
bool replace_file_for_readers(const std::string& path, const std::string& contents);

}  // namespace pivex::platform
