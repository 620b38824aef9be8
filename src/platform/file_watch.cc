#include "platform/file_watch.h"
#include "platform/path_parts.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/safe_publish.h"

namespace pivex::platform {
namespace {

long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

FileWatch::FileWatch(const std::string& path) : name_(base_of(path)) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  watch_ = inotify_add_watch(fd_, folder_of(path).c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
  if (watch_ < 0) {
    close(fd_);
    fd_ = -1;
  }
}

FileWatch::~FileWatch() {
  if (fd_ >= 0) close(fd_);
}

bool FileWatch::read_events(int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  alignas(inotify_event) char buffer[8192];
  bool hit = false;
  for (;;) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof(inotify_event);
      if (event.len > 0 && name_ == name) hit = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
  return hit;
}

bool FileWatch::wait_for_change(int timeout_ms, int quiet_ms, int max_settle_ms) {
  if (fd_ < 0) return false;
  const long long deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
  for (;;) {
    int wait = -1;
    if (deadline >= 0) {
      wait = static_cast<int>(deadline - now_ms());
      if (wait <= 0) return false;
    }
    if (read_events(wait)) break;
  }
  const long long settle_end = now_ms() + max_settle_ms;
  while (now_ms() < settle_end) {
    const int wait = static_cast<int>(std::min<long long>(quiet_ms, settle_end - now_ms()));
    if (!read_events(wait)) break;
  }
  return true;
}

bool replace_file_atomically(const std::string& path, const std::string& contents) {
  return publish_file(path, contents);
}

bool replace_file_for_readers(const std::string& path, const std::string& contents) {
  return publish_file(path, contents, PublishDurability::WholeForReaders);
}

}  // namespace pivex::platform
