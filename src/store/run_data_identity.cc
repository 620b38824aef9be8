// The run data file's locks and the files it owns, known by identity.
#include "core/settings.h"
#include "platform/event_files.h"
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

platform::EventFiles RunDataFile::event_files() const {
  return platform::EventFiles(settings_.run_data_name, files_.lock_name(settings_.run_data_name));
}

bool RunDataFile::holds_file(const platform::FileIdentity& file) const {
  if (!file.known) return false;
  // The files it has open, then every member under its name now.
  const platform::FileIdentity open[] = {
      file_ ? file_->identity() : platform::FileIdentity{},
      data_lock_ ? data_lock_->identity() : platform::FileIdentity{},
      lock_ ? lock_->identity() : platform::FileIdentity{},
  };
  for (const platform::FileIdentity& id : open) {
    if (id.same_file(file)) return true;
  }
  return event_files().holds(files_, file);
}

}  // namespace pivex
