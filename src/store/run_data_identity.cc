// The run data file's locks and the files it owns, known by identity.
#include <cerrno>

#include "core/settings.h"
#include "platform/file_identity.h"
#include "platform/file_io.h"
#include "platform/sjis_text.h"
#include "platform/visible_text.h"
#include "store/journal.h"
#include "store/run_data_file.h"
#include "store/startup_output.h"

namespace pivex {

// The lock on the run data file itself: the lock file alone is keyed by a
// name, and a hard link or a second folder name leads to the same file by
// another one.
int RunDataFile::lock_run_data(const std::string& name) {
  static const std::string kDataFile = platform::to_sjis("  データファイル ");
  static const std::string kOpenError = platform::to_sjis(" オープンエラー ");
  static const std::string kInUse = platform::to_sjis(" は他のプログラムが使用中です\n");
  int error = 0;
  data_lock_ = files_.try_lock_file(name, error);
  if (data_lock_) return 0;
  if (error == EWOULDBLOCK || error == EAGAIN) {
    out_.print_error(kDataFile + platform::visible_text(name) + kInUse);
  } else {
    out_.print(kDataFile + platform::visible_text(name));
    out_.print_error(kOpenError + ": " + platform::visible_text(files_.error_text(error)) + "\n");
  }
  return EXIT_OPEN_FAILED;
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
      files_.identify(files_.lock_name(name) + ".lock"),
      files_.identify(journal_name_for(name)),
  };
  for (const platform::FileIdentity& id : owned) {
    if (id.same_file(file)) return true;
  }
  return false;
}

}  // namespace pivex
