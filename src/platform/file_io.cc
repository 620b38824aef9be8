#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/safe_publish.h"

namespace pivex::platform {

std::string file_error_text(int error) {
  if (error == ERROR_NOT_REGULAR_FILE) return "not a regular file (a FIFO, a device or a socket)";
  if (error == ERROR_FILE_TOO_LARGE) return "larger than " + std::to_string(IMPORT_FILE_LIMIT / (1024 * 1024)) + " MB";
  return std::strerror(error);
}

std::string FileSystem::error_text(int error) const { return file_error_text(error); }

namespace {

class NoLock final : public FileLock {};

}  // namespace

std::unique_ptr<FileLock> FileSystem::try_lock_file(const std::string& name, int& error) {
  (void)name;
  (void)error;
  return std::make_unique<NoLock>();
}

std::unique_ptr<File> FileSystem::create_temporary(const std::string& destination, std::string& temporary,
                                                   int& error) {
  temporary = destination + ".tmp";
  return create(temporary, error);
}

// ---- the real disk ------------------------------------------------------------

namespace {

class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  long read_at(std::uint64_t offset, std::uint8_t* data, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = ::pread(fd_, data + done, n - done, static_cast<off_t>(offset + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return -1;
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
  }

  long write_at(std::uint64_t offset, const std::uint8_t* data, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t put = ::pwrite(fd_, data + done, n - done, static_cast<off_t>(offset + done));
      if (put < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return done > 0 ? static_cast<long>(done) : -1;
      }
      if (put == 0) break;
      done += static_cast<std::size_t>(put);
    }
    return static_cast<long>(done);
  }

  bool sync() override {
    if (::fdatasync(fd_) != 0) {
      error_ = errno;
      return false;
    }
    return true;
  }

  void start_writeback(std::uint64_t offset, std::size_t n) override {
    ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
  }

  long write_synced_at(std::uint64_t offset, const std::uint8_t* data, std::size_t n, bool& synced) override {
    iovec v{const_cast<std::uint8_t*>(data), n};
    for (;;) {
      const ssize_t put = ::pwritev2(fd_, &v, 1, static_cast<off_t>(offset), RWF_DSYNC);
      if (put == static_cast<ssize_t>(n)) {
        synced = true;
        return static_cast<long>(put);
      }
      if (put < 0 && errno == EINTR) continue;
      if (put < 0 && (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)) break;
      if (put < 0) error_ = errno;
      // Cut short: what reached the file is not known to be on the disk.
      synced = false;
      return put < 0 ? -1 : static_cast<long>(put);
    }
    return File::write_synced_at(offset, data, n, synced);
  }

  int error_number() const override { return error_; }

  FileIdentity identity() const override { return identity_of_descriptor(fd_); }

  long long size() const override {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  }

  bool truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      error_ = errno;
      return false;
    }
    return true;
  }

  bool is_same_file(const File& other) const override {
    const auto* posix = dynamic_cast<const PosixFile*>(&other);
    if (posix == nullptr) return false;
    struct stat mine {};
    struct stat theirs {};
    if (::fstat(fd_, &mine) != 0 || ::fstat(posix->fd_, &theirs) != 0) return false;
    return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
  }

 private:
  int fd_;
  int error_ = 0;
};

class PosixLock final : public FileLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override { ::close(fd_); }  // closing releases the flock
  FileIdentity identity() const override { return identity_of_descriptor(fd_); }

 private:
  int fd_;
};

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

long long PosixFileSystem::file_size(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

std::unique_ptr<File> PosixFileSystem::create(const std::string& name, int& error) {
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

std::unique_ptr<File> PosixFileSystem::open_append(const std::string& name, int& error) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = EINVAL;
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

std::unique_ptr<File> PosixFileSystem::open_read_write(const std::string& name, int& error) {
  const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

bool PosixFileSystem::read_whole(const std::string& name, std::string& contents, int& error) {
  // Non-blocking, so that a FIFO with no writer is refused instead of
  // waiting for one forever.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return false;
  }
  const auto refuse = [&](int why) {
    error = why;
    ::close(fd);
    return false;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refuse(errno);
  if (S_ISDIR(st.st_mode)) return refuse(EISDIR);
  if (!S_ISREG(st.st_mode)) return refuse(ERROR_NOT_REGULAR_FILE);
  if (st.st_size > IMPORT_FILE_LIMIT) return refuse(ERROR_FILE_TOO_LARGE);
  contents.clear();
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return refuse(errno);
    }
    if (got == 0) break;
    contents.append(buffer, static_cast<std::size_t>(got));
    // A file that grows while it is read is held to the same limit.
    if (static_cast<long long>(contents.size()) > IMPORT_FILE_LIMIT) {
      contents.clear();
      return refuse(ERROR_FILE_TOO_LARGE);
    }
  }
  ::close(fd);
  return true;
}

bool PosixFileSystem::replace(const std::string& from, const std::string& to, int& error) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    error = errno;
    return false;
  }
  // The rename itself must reach the disk, or a crash could bring back the
  // old directory entry.
  const int dir = ::open(folder_of(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    error = errno;
    return false;
  }
  const bool ok = ::fsync(dir) == 0;
  if (!ok) error = errno;
  ::close(dir);
  return ok;
}

bool PosixFileSystem::remove(const std::string& name) { return ::unlink(name.c_str()) == 0; }

std::unique_ptr<FileLock> PosixFileSystem::try_lock(const std::string& name, int& error) {
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixLock>(fd);
}

FileIdentity PosixFileSystem::identify(const std::string& name) { return identity_of_path(name); }

std::string PosixFileSystem::lock_name(const std::string& name) { return resolved_path(name); }

std::unique_ptr<FileLock> PosixFileSystem::try_lock_file(const std::string& name, int& error) {
  // A descriptor of its own: the lock stays while the data file is closed
  // and opened again.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixLock>(fd);
}

std::unique_ptr<File> PosixFileSystem::create_temporary(const std::string& destination, std::string& temporary,
                                                        int& error) {
  const int fd = create_beside(destination, temporary);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

// ---- files in memory ------------------------------------------------------------

bool MemoryFileSystem::Countdown::fires() {
  if (remaining < 0) return false;
  if (remaining > 0) {
    --remaining;
    return false;
  }
  if (!sticky) remaining = -1;
  return true;
}

class MemoryFile final : public File {
 public:
  MemoryFile(MemoryFileSystem& owner, std::shared_ptr<MemoryFileSystem::Node> node)
      : owner_(owner), node_(std::move(node)) {}

  long read_at(std::uint64_t offset, std::uint8_t* out, std::size_t n) override {
    if (owner_.read_fault_.fires()) {
      error_ = EIO;
      return -1;
    }
    const std::string& data = node_->data;
    if (offset >= data.size()) return 0;
    const std::size_t count = std::min<std::size_t>(n, data.size() - offset);
    std::memcpy(out, data.data() + offset, count);
    return static_cast<long>(count);
  }

  long write_at(std::uint64_t offset, const std::uint8_t* in, std::size_t n) override {
    std::size_t count = n;
    if (owner_.stopped()) {
      error_ = EIO;
      return -1;
    }
    if (owner_.write_fault_.fires()) {
      error_ = ENOSPC;
      if (owner_.short_write_bytes_ < 0) return -1;
      count = std::min<std::size_t>(n, static_cast<std::size_t>(owner_.short_write_bytes_));
    }
    ++owner_.writes_;
    std::string& data = node_->data;
    if (data.size() < offset + count) data.resize(offset + count, '\0');
    std::memcpy(data.data() + offset, in, count);
    return static_cast<long>(count);
  }

  bool sync() override {
    if (owner_.stopped() || owner_.sync_fault_.fires()) {
      error_ = EIO;
      return false;
    }
    ++owner_.syncs_;
    node_->synced = node_->data;
    return true;
  }

  // The bytes written reach what survives a power loss; other unsynced
  // bytes of the file do not.
  long write_synced_at(std::uint64_t offset, const std::uint8_t* in, std::size_t n, bool& synced) override {
    synced = false;
    const long written = write_at(offset, in, n);
    if (written != static_cast<long>(n)) return written;
    if (owner_.stopped() || owner_.sync_fault_.fires()) {
      error_ = EIO;
      return written;
    }
    ++owner_.syncs_;
    std::string& kept = node_->synced;
    if (kept.size() < offset + n) kept.resize(offset + n, '\0');
    std::memcpy(kept.data() + offset, in, n);
    synced = true;
    return written;
  }

  int error_number() const override { return error_; }

  FileIdentity identity() const override { return MemoryFileSystem::identity_of(node_.get()); }
  long long size() const override { return static_cast<long long>(node_->data.size()); }
  bool truncate(std::uint64_t size) override {
    if (owner_.stopped()) {
      error_ = EIO;
      return false;
    }
    if (size < node_->data.size()) node_->data.resize(size);
    return true;
  }

 private:
  MemoryFileSystem& owner_;
  std::shared_ptr<MemoryFileSystem::Node> node_;
  int error_ = 0;
};

class MemoryLock final : public FileLock {
 public:
  MemoryLock(MemoryFileSystem& owner, std::string name) : owner_(owner), name_(std::move(name)) {}
  ~MemoryLock() override { owner_.locks_.erase(name_); }

 private:
  MemoryFileSystem& owner_;
  std::string name_;
};

class MemoryFileLock final : public FileLock {
 public:
  MemoryFileLock(MemoryFileSystem& owner, std::shared_ptr<MemoryFileSystem::Node> node)
      : owner_(owner), node_(std::move(node)) {}
  ~MemoryFileLock() override { owner_.file_locks_.erase(node_.get()); }
  FileIdentity identity() const override { return MemoryFileSystem::identity_of(node_.get()); }

 private:
  MemoryFileSystem& owner_;
  std::shared_ptr<MemoryFileSystem::Node> node_;
};

FileIdentity MemoryFileSystem::identity_of(const Node* node) {
  FileIdentity id;
  id.device = 1;
  id.inode = reinterpret_cast<std::uintptr_t>(node);
  id.known = true;
  return id;
}

FileIdentity MemoryFileSystem::identify(const std::string& name) {
  const auto it = files_.find(name);
  return it == files_.end() ? FileIdentity{} : identity_of(it->second.get());
}

std::unique_ptr<FileLock> MemoryFileSystem::try_lock_file(const std::string& name, int& error) {
  const auto it = files_.find(name);
  if (it == files_.end()) {
    error = ENOENT;
    return nullptr;
  }
  if (!file_locks_.insert(it->second.get()).second) {
    error = EWOULDBLOCK;
    return nullptr;
  }
  return std::make_unique<MemoryFileLock>(*this, it->second);
}

std::unique_ptr<File> MemoryFileSystem::create_temporary(const std::string& destination, std::string& temporary,
                                                         int& error) {
  do {
    temporary = destination + ".tmp" + std::to_string(++temporaries_);
  } while (files_.count(temporary) > 0);
  return create(temporary, error);
}

bool MemoryFileSystem::link(const std::string& existing, const std::string& name) {
  const auto it = files_.find(existing);
  if (it == files_.end() || files_.count(name) > 0) return false;
  files_[name] = it->second;
  return true;
}

long long MemoryFileSystem::file_size(const std::string& name) {
  const auto it = files_.find(name);
  return it == files_.end() ? -1 : static_cast<long long>(it->second->data.size());
}

std::unique_ptr<File> MemoryFileSystem::create(const std::string& name, int& error) {
  if (open_error_ != 0 || stopped()) {
    error = open_error_ != 0 ? std::exchange(open_error_, 0) : EIO;
    return nullptr;
  }
  auto node = std::make_shared<Node>();
  files_[name] = node;
  return std::make_unique<MemoryFile>(*this, node);
}

std::unique_ptr<File> MemoryFileSystem::open_read_write(const std::string& name, int& error) {
  if (open_error_ != 0) {
    error = std::exchange(open_error_, 0);
    return nullptr;
  }
  const auto it = files_.find(name);
  if (it == files_.end()) {
    error = ENOENT;
    return nullptr;
  }
  return std::make_unique<MemoryFile>(*this, it->second);
}

bool MemoryFileSystem::read_whole(const std::string& name, std::string& contents, int& error) {
  const auto it = files_.find(name);
  if (it == files_.end()) {
    error = ENOENT;
    return false;
  }
  contents = it->second->data;
  return true;
}

bool MemoryFileSystem::replace(const std::string& from, const std::string& to, int& error) {
  if (open_error_ != 0 || stopped()) {
    error = open_error_ != 0 ? std::exchange(open_error_, 0) : EIO;
    return false;
  }
  const auto it = files_.find(from);
  if (it == files_.end()) {
    error = ENOENT;
    return false;
  }
  auto data = it->second;
  files_.erase(it);
  files_[to] = std::move(data);
  return true;
}

bool MemoryFileSystem::remove(const std::string& name) { return files_.erase(name) > 0; }

std::unique_ptr<FileLock> MemoryFileSystem::try_lock(const std::string& name, int& error) {
  if (!locks_.insert(name).second) {
    error = EWOULDBLOCK;
    return nullptr;
  }
  return std::make_unique<MemoryLock>(*this, name);
}

std::string MemoryFileSystem::contents(const std::string& name) const {
  const auto it = files_.find(name);
  return it == files_.end() ? std::string() : it->second->data;
}

void MemoryFileSystem::set(const std::string& name, std::string data) {
  auto node = std::make_shared<Node>();
  node->synced = data;
  node->data = std::move(data);
  files_[name] = std::move(node);
}

bool MemoryFileSystem::exists(const std::string& name) const { return files_.count(name) > 0; }

void MemoryFileSystem::fail_write_after(int count, long bytes_written, bool sticky) {
  write_fault_ = {count, sticky};
  short_write_bytes_ = bytes_written;
}

void MemoryFileSystem::power_loss() {
  for (auto& [name, node] : files_) node->data = node->synced;
  stop_ = {};
}

void MemoryFileSystem::fail_read_after(int count, bool sticky) { read_fault_ = {count, sticky}; }

void MemoryFileSystem::fail_sync_after(int count, bool sticky) { sync_fault_ = {count, sticky}; }

}  // namespace pivex::platform
