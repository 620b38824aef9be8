// The run data file's locks and the files it owns, known by identity.
#include "core/settings.h"
#include "platform/file_identity.h"
#include "platform/file_io.h"
#include "store/run_data_file.h"

namespace pivex {

// The lock on the run data file itself: the lock file alone is keyed by a
// name, and a hard link or a second folder name leads to the same file by
// another one.
bool RunDataFile::take_data_lock(const std::string& name, int& error) {
  data_lock_ = files_.try_lock_file(name, error);
  return data_lock_ != nullptr;
}

bool RunDataFile::holds_file(const platform::FileIdentity& file) const {
  if (!file.known) return false;
  const std::string& name = settings_.run_data_name;
  const platform::FileIdentity owned[] = {
      file_ ? file_->identity() : platform::FileIdentity{},
      data_lock_ ? data_lock_->identity() : platform::FileIdentity{},
      lock_ ? lock_->identity() : platform::FileIdentity{},
      files_.identify(name),
      files_.identify(name + ".new"),
      files_.identify(name + ".intent"),
      files_.identify(files_.lock_name(name) + ".lock"),
      files_.identify(name + ".log"),  // the journal beside it
  };
  for (const platform::FileIdentity& id : owned) {
    if (id.same_file(file)) return true;
  }
  return false;
}

}  // namespace pivex
