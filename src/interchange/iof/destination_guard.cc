#include "interchange/iof/destination_guard.h"

#include "platform/file_io.h"

namespace pivex::iof {

bool may_write(platform::FileSystem& files, const std::string& path, const std::vector<std::string>& events,
               std::string& error) {
  if (!files.is_event_file(path, events)) return true;
  error = path + " はイベントのデータファイル (走行データかその隣のファイル) です。書き込みません";
  return false;
}

}  // namespace pivex::iof
