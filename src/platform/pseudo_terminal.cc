#include "platform/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace pivex::platform {

PseudoTerminal::~PseudoTerminal() { unplug(); }

bool PseudoTerminal::plug() {
  unplug();
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0) return false;
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    close(master);
    return false;
  }
  int keeper = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios tio{};
  if (keeper < 0 || tcgetattr(keeper, &tio) != 0) {
    if (keeper >= 0) close(keeper);
    close(master);
    return false;
  }
  cfmakeraw(&tio);
  tcsetattr(keeper, TCSANOW, &tio);
  // The link: made anew under a temporary name and renamed over the old one,
  // so a reader never finds it missing; never over a file that is no link.
  struct stat st{};
  if (lstat(link_.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    close(keeper);
    close(master);
    return false;
  }
  std::string temp = link_ + ".plug";
  unlink(temp.c_str());
  if (symlink(name, temp.c_str()) != 0 || rename(temp.c_str(), link_.c_str()) != 0) {
    unlink(temp.c_str());
    close(keeper);
    close(master);
    return false;
  }
  linked_ = true;
  master_ = master;
  keeper_ = keeper;
  slave_name_ = name;
  return true;
}

void PseudoTerminal::unplug() {
  if (keeper_ >= 0) close(keeper_);
  if (master_ >= 0) close(master_);
  keeper_ = master_ = -1;
}

void PseudoTerminal::remove_link() {
  struct stat st{};
  if (linked_ && lstat(link_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(link_.c_str());
  linked_ = false;
}

bool PseudoTerminal::send(const std::uint8_t* bytes, std::size_t count, int timeout_ms) {
  std::size_t done = 0;
  while (done < count) {
    if (master_ < 0) return false;
    ssize_t n = write(master_, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd p{master_, POLLOUT, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
  }
  return true;
}

long PseudoTerminal::receive(std::uint8_t* into, std::size_t capacity) {
  if (master_ < 0) return -1;
  ssize_t n = read(master_, into, capacity);
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
  return n;
}

}  // namespace pivex::platform
