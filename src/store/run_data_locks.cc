#include "store/run_data_locks.h"

#include "platform/file_io.h"

namespace pivex {

RunDataLocks::RunDataLocks(platform::FileSystem& files) : files_(files) {}

RunDataLocks::~RunDataLocks() = default;

bool RunDataLocks::take_lock_file(const std::string& lock_name, int& error) {
  lock_made_ = files_.file_size(lock_name) < 0;
  lock_ = files_.try_lock(lock_name, error);
  if (lock_ == nullptr) lock_made_ = false;
  lock_name_ = lock_name;
  return lock_ != nullptr;
}

void RunDataLocks::release_lock_file() {
  if (lock_ == nullptr) return;
  // Removed while still held: no second program can have taken it meanwhile.
  if (lock_made_) files_.remove(lock_name_);
  lock_.reset();
  lock_made_ = false;
}

// The lock on the run data file itself: the lock file alone is keyed by a
// name, and a hard link or a second folder name leads to the same file by
// another one.
bool RunDataLocks::take_data_lock(const std::string& name, int& error) {
  data_lock_ = files_.try_lock_file(name, error);
  return data_lock_ != nullptr;
}

platform::FileIdentity RunDataLocks::lock_file() const {
  return lock_ ? lock_->identity() : platform::FileIdentity{};
}

platform::FileIdentity RunDataLocks::data_file() const {
  return data_lock_ ? data_lock_->identity() : platform::FileIdentity{};
}

}  // namespace pivex
