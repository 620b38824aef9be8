// Files held in memory, for a program that works on a copy of a file it has
// read (the live results read a snapshot of the run data file through the
// same store that the running program uses). Plain semantics: no faults, no
// power cuts, a lock is held by one holder at a time. The tests have a double
// of their own with faults and power cuts.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/file_io.h"

namespace pivex::platform {

class MemoryFiles final : public FileSystem {
 public:
  long long file_size(const std::string& name) override;
  std::unique_ptr<File> create(const std::string& name, int& error) override;
  std::unique_ptr<File> open_read_write(const std::string& name, int& error) override;
  bool read_whole(const std::string& name, std::string& contents, int& error) override;
  bool replace(const std::string& from, const std::string& to, int& error) override;
  bool remove(const std::string& name) override;
  std::unique_ptr<FileLock> try_lock(const std::string& name, int& error) override;

  /// Creates or replaces the file `name` with `data`.
  void set(const std::string& name, std::string data);

 private:
  friend class MemoryFilesLock;
  std::map<std::string, std::shared_ptr<std::string>> files_;
  std::set<std::string> locks_;
};

}  // namespace pivex::platform
