/*
 * Keeps files as named strings in memory behind the interface used for the disk. The map and the
 * open handles share each string, so a write shows at once under the name, and a handle goes on
 * working after its name is removed or given to another file. Locks are names in a set.
 */
#include "platform/memory_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace pivex::platform {

namespace {

class MemoryFilesFile final : public File {
 public:
  explicit MemoryFilesFile(std::shared_ptr<std::string> data) : data_(std::move(data)) {}

  long read_at(std::uint64_t offset, std::uint8_t* out, std::size_t n) override {
    // Also keeps the subtraction below from wrapping around.
    if (offset >= data_->size()) return 0;
    const std::size_t count = std::min<std::size_t>(n, data_->size() - offset);
    std::memcpy(out, data_->data() + offset, count);
    return static_cast<long>(count);
  }

  long write_at(std::uint64_t offset, const std::uint8_t* in, std::size_t n) override {
    // A gap is filled with NULs: 4 bytes at offset 20 of a 10-byte file make it 24 long, with 10
    // to 19 zero.
    if (data_->size() < offset + n) data_->resize(offset + n, '\0');
    std::memcpy(data_->data() + offset, in, n);
    return static_cast<long>(n);
  }

  bool sync() override { return true; }
  int error_number() const override { return 0; }

 private:
  std::shared_ptr<std::string> data_;
};

}  // namespace

class MemoryFilesLock final : public FileLock {
 public:
  MemoryFilesLock(MemoryFiles& owner, std::string name) : owner_(owner), name_(std::move(name)) {}
  // Reaches back into the owner, which must therefore outlive its locks.
  ~MemoryFilesLock() override { owner_.locks_.erase(name_); }

 private:
  MemoryFiles& owner_;
  std::string name_;
};

long long MemoryFiles::file_size(const std::string& name) {
  const auto it = files_.find(name);
  return it == files_.end() ? -1 : static_cast<long long>(it->second->size());
}

std::unique_ptr<File> MemoryFiles::create(const std::string& name, int&) {
  auto data = std::make_shared<std::string>();
  // Puts a new string under the name instead of emptying the old one, so handles opened earlier
  // keep the old contents.
  files_[name] = data;
  return std::make_unique<MemoryFilesFile>(data);
}

std::unique_ptr<File> MemoryFiles::open_read_write(const std::string& name, int& error) {
  const auto it = files_.find(name);
  if (it == files_.end()) {
    error = ENOENT;
    return nullptr;
  }
  return std::make_unique<MemoryFilesFile>(it->second);
}

bool MemoryFiles::read_whole(const std::string& name, std::string& contents, int& error) {
  const auto it = files_.find(name);
  if (it == files_.end()) {
    error = ENOENT;
    return false;
  }
  contents = *it->second;
  return true;
}

bool MemoryFiles::replace(const std::string& from, const std::string& to, int& error) {
  const auto it = files_.find(from);
  if (it == files_.end()) {
    error = ENOENT;
    return false;
  }
  // Takes its own share first, because the erase makes `it` invalid.
  auto data = it->second;
  files_.erase(it);
  files_[to] = std::move(data);
  return true;
}

bool MemoryFiles::remove(const std::string& name) { return files_.erase(name) > 0; }

std::unique_ptr<FileLock> MemoryFiles::try_lock(const std::string& name, int& error) {
  // The insert fails when the name is already in the set, which means that the lock is held.
  if (!locks_.insert(name).second) {
    error = EWOULDBLOCK;
    return nullptr;
  }
  return std::make_unique<MemoryFilesLock>(*this, name);
}

void MemoryFiles::set(const std::string& name, std::string data) {
  files_[name] = std::make_shared<std::string>(std::move(data));
}

}  // namespace pivex::platform
