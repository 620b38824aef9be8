#include "platform/safe_publish.h"

#include "platform/event_files.h"
#include "platform/path_parts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace pivex::platform {
namespace {

bool sync_folder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool ok = ::fsync(dir) == 0;
  const int saved = errno;
  ::close(dir);
  errno = saved;
  return ok;
}

}  // namespace

bool may_replace(const std::string& destination) {
  struct stat st {};
  if (::lstat(destination.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return true;
  errno = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
  return false;
}

int create_beside(const std::string& destination, std::string& temporary) {
  if (!may_replace(destination)) return -1;
  const std::string folder = folder_of(destination);
  std::string name = (destination.find('/') == std::string::npos ? std::string() : folder + "/") + "." +
                     base_of(destination) + ".XXXXXX";
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back('\0');
  // mkostemp creates with O_CREAT|O_EXCL, which never follows a link at the
  // name and fails when anything is there.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  temporary.assign(pattern.data());
  if (::fchmod(fd, 0644) != 0) {
    const int saved = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    errno = saved;
    return -1;
  }
  return fd;
}

bool rename_into_place(const std::string& temporary, const std::string& destination) {
  if (::rename(temporary.c_str(), destination.c_str()) != 0) return false;
  return sync_folder(folder_of(destination));
}

bool publish_file(const std::string& destination, std::string_view contents, PublishDurability durability) {
  const bool synced = durability == PublishDurability::Synced;
  // Never over a file of an event beside the destination, whatever name
  // leads there.
  if (is_event_file(destination)) {
    errno = EPERM;
    return false;
  }
  std::string temporary;
  const int fd = create_beside(destination, temporary);
  if (fd < 0) return false;
  const auto fail = [&](int) {
    const int saved = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    errno = saved;
    return false;
  };
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return fail(0);
    }
    done += static_cast<std::size_t>(n);
  }
  if (synced && ::fsync(fd) != 0) return fail(0);
  if (::close(fd) != 0) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    return false;
  }
  if (::rename(temporary.c_str(), destination.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    return false;
  }
  return !synced || sync_folder(folder_of(destination));
}

}  // namespace pivex::platform
