#include "interchange/iof/destination_guard.h"

#include "platform/event_files.h"

namespace pivex::iof {

bool may_write(const std::string& path, const std::vector<std::string>& events, std::string& error) {
  if (!platform::is_event_file(path, events)) return true;
  error = path + " はイベントのデータファイル (走行データかその隣のファイル) です。書き込みません";
  return false;
}

}  // namespace pivex::iof
