// The files the run data file owns, known by identity.
#include "core/settings.h"
#include "platform/event_files.h"
#include "platform/file_identity.h"
#include "platform/file_io.h"
#include "store/run_data_file.h"

namespace pivex {

platform::EventFiles RunDataFile::event_files() const {
  return platform::EventFiles(settings_.run_data_name, files_.lock_name(settings_.run_data_name));
}

bool RunDataFile::holds_file(const platform::FileIdentity& file) const {
  if (!file.known) return false;
  // The files it has open, then every member under its name now.
  const platform::FileIdentity open[] = {
      file_ ? file_->identity() : platform::FileIdentity{},
      locks_.data_file(),
      locks_.lock_file(),
  };
  for (const platform::FileIdentity& id : open) {
    if (id.same_file(file)) return true;
  }
  return event_files().holds(files_, file);
}

}  // namespace pivex
