// One program per run data file: an exclusive advisory lock on "<name>.lock"
// beside the file the name leads to (symbolic links followed), and one on
// the run data file itself (flock on a descriptor of its own), both held
// until this object ends. A second program on the same file, under any name
// (a link, a hard link, another spelling), is refused (exit status 253).
// Readers that only read RUN_DATA (an exporter) take no lock and never
// conflict with it.
#pragma once

#include <memory>
#include <string>

#include "platform/file_identity.h"

namespace pivex {

namespace platform {
class FileLock;
class FileSystem;
}  // namespace platform

class RunDataLocks {
 public:
  explicit RunDataLocks(platform::FileSystem& files);
  ~RunDataLocks();
  RunDataLocks(const RunDataLocks&) = delete;
  RunDataLocks& operator=(const RunDataLocks&) = delete;

  /// Takes the lock file `lock_name`. False with `error` set (EWOULDBLOCK
  /// when another program holds it).
  bool take_lock_file(const std::string& lock_name, int& error);
  /// Lets the lock file go after a refused start; the file itself goes too
  /// when `take_lock_file` made it, so that a refused program leaves nothing
  /// behind.
  void release_lock_file();
  /// Takes the lock on the file `name` itself (the run data file, once it
  /// exists under its own name). False with `error` set, as above.
  bool take_data_lock(const std::string& name, int& error);

  /// The files the locks are held on (unknown when not taken).
  platform::FileIdentity lock_file() const;
  platform::FileIdentity data_file() const;

 private:
  platform::FileSystem& files_;
  std::unique_ptr<platform::FileLock> lock_;       // "<name>.lock"
  std::string lock_name_;
  bool lock_made_ = false;  // take_lock_file made the lock file
  std::unique_ptr<platform::FileLock> data_lock_;  // the run data file itself
};

}  // namespace pivex
